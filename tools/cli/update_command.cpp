// tomewick-cli update: the contents of a stored task read again, the chapters the site added since put
// into the book, then captured and the output rebuilt as `run` does.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli_help.h"
#include "cli_options.h"
#include "commands.h"
#include "engine/constants.h"
#include "run_options.h"
#include "storage/db_operations.h"
#include "storage/settings.h"
#include "storage/task_store.h"
#include "tasks/book_update.h"
#include "tasks/capture_pace.h"
#include "tasks/task_repair.h"

namespace tomewick::cli {

namespace {

// --reset-pace when no capture follows to do it.
bool forgetTaskPace(const ProgramFolder& folder, std::int64_t taskId, bool quiet) {
    std::vector<std::string> urls;
    for (const ChapterRow& c : loadChapters(folder, taskId).valueOr({})) {
        urls.push_back(c.url);
    }
    auto forgotten = forgetSitePaces(folder, urls);
    if (!forgotten) {
        std::cerr << "未能重置网站节奏：" << forgotten.error() << '\n';
        return false;
    }
    if (!quiet) {
        std::string sites;
        for (const std::string& site : *forgotten) {
            sites += (sites.empty() ? "" : "、") + site;
        }
        std::cerr << (sites.empty() ? "本任务的网站没有学得的节奏。" : "已重置网站节奏：" + sites + "。")
                  << '\n';
    }
    return true;
}

}  // namespace

int runUpdateCommand(const CliContext& context, const std::vector<std::string>& input) {
    if (std::find(input.begin(), input.end(), "--all") != input.end()) {
        return runUpdateAllCommand(context, input);
    }
    // --force is update's own: run never sees it.
    std::vector<std::string> args;
    bool force = false;
    for (const std::string& a : input) {
        if (a == "--force") {
            force = true;
        } else {
            args.push_back(a);
        }
    }
    // update ends in a run: the same options, parsed the same way.
    auto options = parseRunOptions(args);
    if (!options) {
        std::cerr << options.error() << '\n' << usageLine("update");
        return 2;
    }
    if (options->help) {
        std::cout << commandHelp("update");
        return 0;
    }
    const std::int64_t taskId = options->taskId;
    const ProgramFolder folder = cliProgramFolder(context);
    std::error_code ec;
    std::filesystem::create_directories(folder.data, ec);
    createTaskTables(folder);
    if (auto task = loadTask(folder, taskId); !task) {
        std::cerr << "无法读取任务 " << taskId << "：" << task.error() << '\n';
        return 1;
    }
    // Held from the walk to the end of the capture: a second update would add the same chapters again.
    TaskRepair repair;
    auto lock = claimTask(folder, taskId, &repair);
    if (!lock) {
        std::cerr << lock.error() << '\n';
        return 1;
    }
    if (repair.renamesUndone > 0 && !options->quiet) {
        std::cerr << "上次更新被中断：已将 " << repair.renamesUndone << " 个章节文件改回原名。\n";
    }
    if (repair.chaptersLost > 0 && !options->quiet) {
        std::cerr << repair.chaptersLost
                  << " 个最近下载的章节文件与记录的大小或校验值不符（系统崩溃或断电后丢失），将重新下载。\n";
    }
    const Settings settings = loadSettings(folder, INT_TASK_WINDOW_THREAD_DEFAULT);
    const int timeout = options->timeout.value_or(settings.Timeout);
    const int tries = options->tries.value_or(settings.TryTime);

    auto walk = readContentsWalk(folder, taskId);
    if (!walk) {
        std::cerr << "无法读取任务 " << taskId << "：" << walk.error() << '\n';
        return 1;
    }
    ContentsFacts facts;
    auto contents = walkContentsPage(*walk, nullptr, timeout, tries, facts);
    const std::string& siteBookName = facts.bookName;
    if (!contents) {
        std::cerr << "目录读取失败，任务未改动：" << contents.error() << '\n';
        return 1;
    }
    if (!force) {
        auto other = anotherBookReason(folder, taskId, siteBookName, *contents);
        if (!other) {
            std::cerr << "任务更新失败，任务未改动：" << other.error() << '\n';
            return 1;
        }
        if (!other->empty()) {
            std::cerr << *other << "\n任务未改动；确实要把这些章节加入本书时加 --force。\n";
            return 1;
        }
    }
    auto update = updateTaskChapters(folder, taskId, *contents);
    if (!update) {
        std::cerr << "任务更新失败，任务未改动：" << update.error() << '\n';
        return 1;
    }
    // With --json standard output holds one object, run's.
    std::ostream& lines = options->json ? std::cerr : std::cout;
    for (const std::string& line : bookUpdateLines(*update)) {
        lines << line << '\n';
    }
    if (facts.status == BookStatus::Finished && noteSiteStatus(folder, taskId, facts.status)) {
        lines << "网站标明本书已完结：不再随“update --all”更新。\n";
    }
    lines << std::flush;

    if (outputIsCurrent(folder, taskId)) {
        // Nothing new, nothing left to capture, and the output holds the book as it stands.
        if (options->resetPace && !forgetTaskPace(folder, taskId, options->quiet)) {
            return 1;
        }
        if (options->json) {
            std::cout << settledRunJson(folder, taskId) << '\n';
        }
        return 0;
    }
    // A run killed before its output was written, or after more chapters came in, left it behind.
    if (auto counts = loadTaskCount(folder, taskId); counts && counts->complete == counts->total) {
        lines << "输出文件不是最新的，重新生成。\n" << std::flush;
    }
    return runRunCommand(context, args, true);
}

}  // namespace tomewick::cli

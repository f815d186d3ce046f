// tomewick-cli update: the contents of a stored task read again, the chapters the site added since put
// into the book, then captured and the output rebuilt as `run` does.

#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli_help.h"
#include "cli_options.h"
#include "commands.h"
#include "engine/constants.h"
#include "storage/db_operations.h"
#include "storage/settings.h"
#include "storage/task_store.h"
#include "tasks/book_update.h"

namespace tomewick::cli {

namespace {

// The options only `run` knows, taken out so the rest parses as the shared options.
std::vector<std::string> withoutRunOptions(const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--mode" || args[i] == "--convert") {
            ++i;
            continue;
        }
        if (args[i].rfind("--mode=", 0) == 0 || args[i].rfind("--convert=", 0) == 0 ||
            args[i] == "--write-anyway") {
            continue;
        }
        rest.push_back(args[i]);
    }
    return rest;
}

bool given(const std::vector<std::string>& args, const std::string& option) {
    for (const auto& a : args) {
        if (a == option || a.rfind(option + "=", 0) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int runUpdateCommand(const CliContext& context, const std::vector<std::string>& args) {
    auto options = parseCliOptions(withoutRunOptions(args));
    if (!options) {
        std::cerr << options.error() << '\n' << usageLine("update");
        return 2;
    }
    if (options->help) {
        std::cout << commandHelp("update");
        return 0;
    }
    std::int64_t taskId = 0;
    if (options->positional.size() == 1) {
        const std::string& text = options->positional.front();
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), taskId);
        if (error != std::errc() || end != text.data() + text.size()) {
            taskId = 0;
        }
    }
    if (taskId <= 0) {
        std::cerr << usageLine("update");
        return 2;
    }
    const ProgramFolder folder = cliProgramFolder(context);
    std::error_code ec;
    std::filesystem::create_directories(folder.data, ec);
    createTaskTables(folder);
    if (auto task = loadTask(folder, taskId); !task) {
        std::cerr << "无法读取任务 " << taskId << "：" << task.error() << '\n';
        return 1;
    }
    const Settings settings = loadSettings(folder, INT_TASK_WINDOW_THREAD_DEFAULT);
    const int timeout = given(args, "--timeout") ? options->timeout : settings.Timeout;
    const int tries = given(args, "--try") ? options->tries : settings.TryTime;

    auto contents = walkTaskContents(folder, taskId, nullptr, timeout, tries);
    if (!contents) {
        std::cerr << "目录读取失败，任务未改动：" << contents.error() << '\n';
        return 1;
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
    lines << std::flush;

    auto counts = loadTaskCount(folder, taskId);
    if (counts && counts->complete == counts->total) {
        // Nothing new and nothing left to capture: the output stands as it is.
        if (options->json) {
            std::cout << settledRunJson(folder, taskId) << '\n';
        }
        return 0;
    }
    return runRunCommand(context, args);
}

}  // namespace tomewick::cli

// tomewick-cli update: the contents of a stored task read again, the chapters the site added since put
// into the book, then captured and the output rebuilt as `run` does.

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

namespace tomewick::cli {

int runUpdateCommand(const CliContext& context, const std::vector<std::string>& args) {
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
    const Settings settings = loadSettings(folder, INT_TASK_WINDOW_THREAD_DEFAULT);
    const int timeout = options->timeout.value_or(settings.Timeout);
    const int tries = options->tries.value_or(settings.TryTime);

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

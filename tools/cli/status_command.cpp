// tomewick-cli status: whether a task's book is still ongoing (updated by update --all), shown or set.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli_help.h"
#include "cli_options.h"
#include "commands.h"
#include "storage/db_operations.h"
#include "storage/task_status_store.h"

namespace tomewick::cli {

namespace {

std::string_view statusWord(TaskStatus status) {
    return status == TaskStatus::Finished ? "finished" : "ongoing";
}

}  // namespace

int runStatusCommand(const CliContext& context, const std::vector<std::string>& args) {
    auto options = parseCliOptions(args);
    if (!options) {
        std::cerr << options.error() << '\n' << usageLine("status");
        return 2;
    }
    if (options->help) {
        std::cout << commandHelp("status");
        return 0;
    }
    const auto& words = options->positional;
    if (words.empty() || words.size() > 2 || !options->rules.empty()) {
        std::cerr << usageLine("status");
        return 2;
    }
    auto id = numberOption("任务编号", words[0], 1, 2147483647);
    if (!id) {
        std::cerr << id.error() << '\n' << usageLine("status");
        return 2;
    }
    std::optional<TaskStatus> wanted;
    if (words.size() == 2) {
        wanted = parseTaskStatus(words[1]);
        if (!wanted) {
            std::cerr << "未知的状态：" << words[1] << "（可用 ongoing 或 finished）\n"
                      << usageLine("status");
            return 2;
        }
    }
    const ProgramFolder folder = cliProgramFolder(context);
    std::error_code ec;
    std::filesystem::create_directories(folder.data, ec);
    createTaskTables(folder);
    if (wanted) {
        if (Status s = setTaskStatus(folder, *id, *wanted); !s) {
            std::cerr << "无法设置任务 " << *id << " 的状态：" << s.error() << '\n';
            return 1;
        }
    }
    auto status = loadTaskStatus(folder, *id);
    if (!status) {
        std::cerr << "无法读取任务 " << *id << "：" << status.error() << '\n';
        return 1;
    }
    std::cout << statusWord(*status) << '\t' << taskStatusText(*status) << '\n';
    return 0;
}

}  // namespace tomewick::cli

// tomewick-cli list: the stored tasks with their ids, so run and update can be given one.

#include <iostream>

#include <nlohmann/json.hpp>

#include "cli_help.h"
#include "cli_options.h"
#include "commands.h"
#include "output_forms.h"
#include "storage/db_operations.h"
#include "storage/task_status_store.h"
#include "storage/task_store.h"

namespace tomewick::cli {

int runListCommand(const CliContext& context, const std::vector<std::string>& args) {
    auto options = parseCliOptions(args);
    if (!options) {
        std::cerr << options.error() << '\n' << usageLine("list");
        return 2;
    }
    if (options->help) {
        std::cout << commandHelp("list");
        return 0;
    }
    if (!options->positional.empty() || !options->rules.empty()) {
        std::cerr << usageLine("list");
        return 2;
    }
    const ProgramFolder folder = cliProgramFolder(context);
    std::error_code ec;
    std::filesystem::create_directories(folder.data, ec);
    // A program folder without tasks yet lists none.
    createTaskTables(folder);
    auto tasks = loadTasks(folder);
    auto counts = loadTaskCounts(folder);
    const auto statuses = loadTaskStatuses(folder).valueOr({});
    if (!tasks || !counts) {
        std::cerr << "无法读取任务：" << (!tasks ? tasks.error() : counts.error()) << '\n';
        return 1;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const TaskRow& task : *tasks) {
        const auto found = counts->find(task.id);
        const TaskCounts count = found != counts->end() ? found->second : TaskCounts{};
        const std::string form(outputFormName(task.saveModel));
        if (options->json) {
            list.push_back(
                {{"id", task.id},
                 {"name", task.name},
                 {"url", task.url},
                 {"complete", count.complete},
                 {"total", count.total},
                 {"format", form},
                 {"saveModel", task.saveModel},
                 {"save", task.save},
                 {"status", statuses.count(task.id) != 0 && statuses.at(task.id) == TaskStatus::Finished
                                ? "finished"
                                : "ongoing"},
                 {"output",
                  task.filename.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(task.filename)}});
            continue;
        }
        std::cout << task.id << '\t' << task.name << '\t' << task.url << '\t' << count.complete << '/'
                  << count.total << '\t' << form << '\t' << (task.filename.empty() ? "-" : task.filename)
                  << '\n';
    }
    if (options->json) {
        std::cout << list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    }
    return 0;
}

}  // namespace tomewick::cli

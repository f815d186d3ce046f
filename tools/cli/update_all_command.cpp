// tomewick-cli update --all: every ongoing task's contents read again and its new chapters put into
// it, one book at a time at each site's pace; one line (or JSON object) per book, then the total.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_help.h"
#include "cli_options.h"
#include "commands.h"
#include "engine/constants.h"
#include "storage/db_operations.h"
#include "storage/settings.h"
#include "tasks/library_update.h"

namespace tomewick::cli {

namespace {

std::string_view outcomeName(LibraryOutcome outcome) {
    switch (outcome) {
        case LibraryOutcome::NewChapters:
            return "new";
        case LibraryOutcome::NoChange:
            return "unchanged";
        case LibraryOutcome::Failed:
            return "failed";
        case LibraryOutcome::Skipped:
            return "skipped";
    }
    return "failed";
}

std::string bookJson(const LibraryBookResult& book) {
    nlohmann::ordered_json object{{"id", book.id},
                                  {"name", book.name},
                                  {"result", outcomeName(book.outcome)},
                                  {"added", book.added},
                                  {"finished", book.finished}};
    object["reason"] = book.reason.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(book.reason);
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

int runUpdateAllCommand(const CliContext& context, const std::vector<std::string>& input) {
    std::vector<std::string> args = input;
    takeSwitch(args, "--all");
    auto options = parseCliOptions(args);
    if (!options) {
        std::cerr << options.error() << '\n' << usageLine("update");
        return 2;
    }
    if (options->help) {
        std::cout << commandHelp("update");
        return 0;
    }
    if (!options->positional.empty() || !options->rules.empty()) {
        std::cerr << "--all 不能与任务编号或 --rule 同时给出\n" << usageLine("update");
        return 2;
    }
    const ProgramFolder folder = cliProgramFolder(context);
    std::error_code ec;
    std::filesystem::create_directories(folder.data, ec);
    createTaskTables(folder);
    auto books = ongoingBooks(folder);
    if (!books) {
        std::cerr << "无法读取任务：" << books.error() << '\n';
        return 1;
    }
    const Settings settings = loadSettings(folder, INT_TASK_WINDOW_THREAD_DEFAULT);
    LibraryPolicy policy;
    // --timeout and --try win over the settings only when given.
    const bool timeoutGiven = std::find_if(input.begin(), input.end(), [](const std::string& a) {
                                  return a.starts_with("--timeout");
                              }) != input.end();
    const bool triesGiven = std::find_if(input.begin(), input.end(), [](const std::string& a) {
                                return a.starts_with("--try");
                            }) != input.end();
    policy.timeout = timeoutGiven ? options->timeout : settings.Timeout;
    policy.tries = triesGiven ? options->tries : settings.TryTime;
    const bool json = options->json;
    const LibrarySummary summary =
        updateLibrary(folder, *books, policy, nullptr, [json](const LibraryBookResult& book) {
            if (json) {
                std::cout << bookJson(book) << '\n';
            } else {
                std::cout << book.id << '\t' << libraryBookLine(book) << '\n';
            }
            std::cout << std::flush;
        });
    // With --json standard output holds the books' objects alone.
    std::ostream& total = json ? std::cerr : std::cout;
    total << librarySummaryHeadline(summary) << '\n';
    if (summary.booksWithNew() > 0 && !options->quiet) {
        std::cerr << "新章节用 tomewick-cli run 任务编号 下载。\n";
    }
    for (const LibraryBookResult& book : summary.books) {
        if (book.outcome == LibraryOutcome::Failed || book.outcome == LibraryOutcome::Skipped) {
            return 1;
        }
    }
    return 0;
}

}  // namespace tomewick::cli

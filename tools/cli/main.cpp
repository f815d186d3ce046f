// tomewick-cli: the extraction engine from a terminal, without the windows.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli_help.h"
#include "cli_options.h"
#include "commands.h"
#include "engine/log.h"
#include "engine/memory_budget.h"
#include "engine/version.h"
#include "progress_line.h"

int main(int argc, char** argv) {
    using namespace tomewick;
    std::vector<std::string> args(argv + 1, argv + argc);
    returnLargeBlocksToTheSystem();

    // Engine diagnostics never mix with the results on standard output.
    setLogSink([](std::string_view line) { std::cerr << line << '\n'; });

    cli::CliContext context;
    context.terminal = isatty(fileno(stderr)) != 0;
    context.columns = cli::terminalColumns(fileno(stderr));
    auto programDir = cli::extractProgramDir(args);
    if (!programDir) {
        std::cerr << programDir.error() << '\n' << cli::usageLine("");
        return 2;
    }
    context.programDir = *programDir;

    if (args.empty()) {
        std::cerr << cli::programHelp();
        return 2;
    }
    const std::string command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--version") {
        std::cout << "tomewick-cli " << TOMEWICK_VERSION << '\n';
        return 0;
    }
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << cli::programHelp();
        return 0;
    }
    if (command == "toc") {
        return cli::runTocCommand(context, rest);
    }
    if (command == "chapter") {
        return cli::runChapterCommand(context, rest);
    }
    if (command == "add") {
        return cli::runAddCommand(context, rest);
    }
    if (command == "run") {
        return cli::runRunCommand(context, rest);
    }
    if (command == "update") {
        return cli::runUpdateCommand(context, rest);
    }
    if (command == "status") {
        return cli::runStatusCommand(context, rest);
    }
    if (command == "list") {
        return cli::runListCommand(context, rest);
    }
    if (command == "settings") {
        return cli::runSettingsCommand(context, rest);
    }
    if (command == "presets") {
        return cli::runPresetsCommand(context, rest);
    }
    if (command == "suggest") {
        return cli::runSuggestCommand(context, rest);
    }
    std::cerr << "未知的命令：" << command << '\n' << cli::usageLine("");
    return 2;
}

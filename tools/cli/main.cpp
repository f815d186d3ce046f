// tomewick-cli: the extraction engine from a terminal, without the windows.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli_options.h"
#include "commands.h"
#include "engine/log.h"
#include "engine/memory_budget.h"

namespace {

constexpr std::string_view kUsage =
    "用法：tomewick-cli [--program-dir DIR] <命令> [参数]...\n"
    "命令：\n"
    "  toc URL      读取目录页，输出书名和章节链接\n"
    "  chapter URL  读取章节页，输出整理后的正文\n"
    "  add          新建下载任务\n"
    "  run          执行下载任务\n"
    "  update       更新连载任务：只加入目录中的新章节，下载并重新生成输出\n"
    "  presets      导出、导入预设网站（规则交换文件）\n"
    "  suggest toc URL | suggest chapter URL [URL2]\n"
    "               分析页面，推荐目录或章节规则（KEY=VALUE 行）\n"
    "每个命令的 --help 给出其选项与规则键。\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace tomewick;
    std::vector<std::string> args(argv + 1, argv + argc);
    returnLargeBlocksToTheSystem();

    // Engine diagnostics never mix with the results on standard output.
    setLogSink([](std::string_view line) { std::cerr << line << '\n'; });

    cli::CliContext context;
    context.terminal = isatty(fileno(stderr)) != 0;
    auto programDir = cli::extractProgramDir(args);
    if (!programDir) {
        std::cerr << programDir.error() << '\n' << kUsage;
        return 2;
    }
    context.programDir = *programDir;

    if (args.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--version") {
        std::cout << "tomewick-cli " << TOMEWICK_VERSION << '\n';
        return 0;
    }
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage << cli::ruleKeysHelp();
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
    if (command == "presets") {
        return cli::runPresetsCommand(context, rest);
    }
    if (command == "suggest") {
        return cli::runSuggestCommand(context, rest);
    }
    std::cerr << "未知的命令：" << command << '\n' << kUsage;
    return 2;
}

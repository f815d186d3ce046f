#pragma once

// Subcommands of tomewick-cli. Each returns the exit code: 0 success, 1 nothing fetched or extracted,
// 2 usage error.

#include <filesystem>
#include <string>
#include <vector>

namespace tomewick::cli {

struct CliContext {
    std::filesystem::path programDir;  // empty = the folder of the running program
    bool terminal = false;             // standard error is a terminal: progress may be shown there
};

int runTocCommand(const CliContext& context, const std::vector<std::string>& args);
int runChapterCommand(const CliContext& context, const std::vector<std::string>& args);
int runAddCommand(const CliContext& context, const std::vector<std::string>& args);
int runRunCommand(const CliContext& context, const std::vector<std::string>& args);

}  // namespace tomewick::cli

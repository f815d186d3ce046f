#pragma once

// Subcommands of tomewick-cli. Each returns the exit code: 0 success, 1 nothing fetched or extracted,
// 2 usage error.

#include <filesystem>
#include <string>
#include <vector>

#include "storage/program_folder.h"

namespace tomewick::cli {

struct CliContext {
    std::filesystem::path programDir;  // empty = the folder of the running program
    bool terminal = false;             // standard error is a terminal: progress may be shown there
    int columns = 80;                  // that terminal's width
};

// The program folder the commands work on: --program-dir, or the folder of the running program.
ProgramFolder cliProgramFolder(const CliContext& context);

// run's --json object for a task with nothing to capture (update when the site added nothing).
std::string settledRunJson(const ProgramFolder& folder, std::int64_t taskId);

int runTocCommand(const CliContext& context, const std::vector<std::string>& args);
int runChapterCommand(const CliContext& context, const std::vector<std::string>& args);
int runAddCommand(const CliContext& context, const std::vector<std::string>& args);
// lockHeld: the caller (update) holds the task's lock already.
int runRunCommand(const CliContext& context, const std::vector<std::string>& args, bool lockHeld = false);
int runUpdateCommand(const CliContext& context, const std::vector<std::string>& args);
// update --all: every ongoing task.
int runUpdateAllCommand(const CliContext& context, const std::vector<std::string>& args);
// status TASK_ID [ongoing|finished]
int runStatusCommand(const CliContext& context, const std::vector<std::string>& args);
int runPresetsCommand(const CliContext& context, const std::vector<std::string>& args);
// presets check [ID]... [--json] [--timeout S] [--try N]
int runPresetsCheck(const ProgramFolder& folder, const std::vector<std::string>& args);
int runSuggestCommand(const CliContext& context, const std::vector<std::string>& args);
int runListCommand(const CliContext& context, const std::vector<std::string>& args);
int runSettingsCommand(const CliContext& context, const std::vector<std::string>& args);

}  // namespace tomewick::cli

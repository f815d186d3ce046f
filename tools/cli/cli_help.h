#pragma once

// The commands of tomewick-cli and their options, one table: `--help` and the manual page are both
// written from it, so neither can name an option the other lacks.

#include <span>
#include <string>
#include <string_view>

#include "engine/program_help.h"

namespace tomewick::cli {

struct CommandHelp {
    std::string_view name;         // "add"
    std::string_view synopsis;     // what follows the name: "目录页网址 [选项]"
    std::string_view summary;      // one line in the list of commands
    std::string_view description;  // lines, each ending in "\n"
    std::span<const HelpOption> options;
    std::string_view exitStatus;  // one line
    bool ruleKeys = false;        // the rule keys follow the options
};

// Every command, in the order of the overview.
std::span<const CommandHelp> cliCommands();

// The command of that name; nullptr when there is none.
const CommandHelp* findCommand(std::string_view name);

// The options every command takes before its name.
std::span<const HelpOption> globalOptions();

// "tomewick-cli --help": the commands with their summaries and the rule keys.
std::string programHelp();

// "tomewick-cli NAME --help".
std::string commandHelp(const CommandHelp& command);
std::string commandHelp(std::string_view name);

// The one-line usage and a pointer to --help, for a usage error.
std::string usageLine(std::string_view name);

}  // namespace tomewick::cli

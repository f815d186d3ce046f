#pragma once

// The options shared by the subcommands: --rule KEY=VALUE (repeated), --code NAME, --json,
// --timeout SECONDS, --try N, --quiet, --help; everything else is a positional argument.

#include <string>
#include <utility>
#include <vector>

#include "engine/result.h"
#include "storage/rule_set.h"

namespace tomewick::cli {

struct CliOptions {
    std::vector<std::pair<std::string, std::string>> rules;  // in the order given
    std::string code = "自动检测";
    bool json = false;
    bool quiet = false;  // only the result: no progress, no status lines
    bool help = false;
    int timeout = 15;
    int tries = 3;
    std::vector<std::string> positional;
};

// Failure text is the usage error to print (it names the option or key).
Result<CliOptions> parseCliOptions(const std::vector<std::string>& args);

// The default rule set with the --rule values applied; failure names the key.
Result<RuleSet> rulesFromOptions(const CliOptions& options);

// Takes "--program-dir DIR" / "--program-dir=DIR" out of `args` wherever it stands.
Result<std::string> extractProgramDir(std::vector<std::string>& args);

// The --help text of the rule keys: key, label and default, one per line.
std::string ruleKeysHelp();

}  // namespace tomewick::cli

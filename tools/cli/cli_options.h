#pragma once

// The options shared by the subcommands: --rule KEY=VALUE (repeated), --code NAME, --json,
// --timeout SECONDS, --try N, --quiet, --help, and how pages are asked for: --header 'NAME: VALUE'
// (repeated) and --proxy URL; everything else is a positional argument.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/book_info.h"
#include "engine/fetch.h"
#include "engine/request_profile.h"
#include "engine/result.h"
#include "storage/program_folder.h"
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
    RequestProfile request;  // --header and --proxy, checked
    std::string cookies;     // --cookies FILE (a cookies.txt)
    bool render = false;     // --render: contents and chapters loaded in the browser
    std::vector<std::string> positional;
};

// Failure text is the usage error to print (it names the option or key).
Result<CliOptions> parseCliOptions(const std::vector<std::string>& args);

// What the pages of `url` are asked with: `base` (a preset's settings), then what the options give, the
// settings' proxy when neither names one; the Referer 目录页 stands for `contentsUrl`.
// With the cookies kept for every site and for the address's preset, then those of --cookies; fails
// naming the file when it is not a cookies.txt.
Result<FetchContext> fetchContextFor(const CliOptions& options, const ProgramFolder& folder,
                                     RequestProfile base, const std::string& contentsUrl);

// The default rule set with the --rule values applied; failure names the key.
Result<RuleSet> rulesFromOptions(const CliOptions& options);
// The book-info rule parts (AuthorTag … CoverValue) among the --rule values.
BookInfoRules bookRulesFromOptions(const CliOptions& options);

// Takes "--program-dir DIR" / "--program-dir=DIR" out of `args` wherever it stands.
Result<std::string> extractProgramDir(std::vector<std::string>& args);

// Takes every "--name value" / "--name=value" out of `args` (before a "--"); the last one given, or
// nullopt when there is none. Fails when the value is missing.
Result<std::optional<std::string>> takeValue(std::vector<std::string>& args, std::string_view name);

// Takes every "--name" flag out of `args` (before a "--"); true when there was one.
bool takeSwitch(std::vector<std::string>& args, std::string_view name);

// A whole number from least to most, or the usage error naming the option and the range.
Result<int> numberOption(std::string_view option, std::string_view text, int least, int most);

// The --help text of the rule keys: key, label and default, one per line.
std::string ruleKeysHelp();

}  // namespace tomewick::cli

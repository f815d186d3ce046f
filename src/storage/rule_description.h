#pragma once

// The text side of the one-line coloured description of a rule; windows turn the runs into
// coloured text (tags "green", "red", "blue", or none).

#include <string>
#include <string_view>
#include <vector>

namespace tomewick {

struct RuleRun {
    std::string text;
    std::string tag;  // "green", "red", "blue" or ""
};

// A blank, the name and the separator (green), then the value cut to length characters with "…"
// appended when it was longer (red).
std::vector<RuleRun> insertRuleRuns(std::string_view name, std::string_view value,
                                    std::string_view separator = "=", int length = 40);

// One tag rule by its selection model: 0 tag name; 1 attribute name; 2 attribute name and value;
// 3 tag name, attribute name and value; 4 link keyword; other models text keyword; 4 and others add
// " 正则" (blue) when regular is set.
std::vector<RuleRun> insertRuleInfosRuns(int model, std::string_view name = "", std::string_view attr = "",
                                         std::string_view value = "", int regular = 0, int length = 40,
                                         std::string_view separator = "=");

}  // namespace tomewick

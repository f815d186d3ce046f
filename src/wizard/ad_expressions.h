#pragma once

// The advertisement expression builders of the chapter text tools: two fixed link expressions and
// three that turn a typed advertisement link into a regular expression.

#include <array>
#include <string>
#include <string_view>

namespace tomewick {

using namespace std::string_view_literals;

inline constexpr std::array STRS_COMBOBOX_CLEAN_AD = {
    "链接表达式(http://xx/xx格式)"sv, "链接表达式(xx.xx/xx格式)"sv, "广告2链转正则(最后数字)"sv,
    "广告2链转正则(全部数字)"sv, "广告2链转正则(最后字符)"sv};

inline constexpr std::string_view STR_AD_LINK_EXPRESSION =
    "(https?|ftp|file)://[-a-z0-9+&@#/%?=~_|!:,.;]+[-a-z0-9+&@#/%=~_|]";
inline constexpr std::string_view STR_AD_SHORT_LINK_EXPRESSION = "[a-z][-a-z0-9_]+\\.[-a-z0-9+&@#/%=~_|\\.]+";

struct AdExpression {
    enum class Refusal { None, TooShort, NoDigits, NoWordCharacters };
    Refusal refusal = Refusal::None;
    std::string expression;
};

// Entry 0-4 of STRS_COMBOBOX_CLEAN_AD. Entries 2-4 read `link` (the second expression field): a link
// of 3 characters or fewer is refused; entry 2 replaces its last run of digits by \d+, entry 3 every
// run, entry 4 its last run of word characters by \w+ (a trailing .html/.htm stays the ending). Every
// other character is escaped, so the expression matches exactly the link's literal parts.
AdExpression buildAdExpression(int entry, std::string_view link);

// The text with a backslash before every character that means something in a pattern (and "/").
std::string escapePatternText(std::string_view text);

}  // namespace tomewick

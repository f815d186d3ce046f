#pragma once

// Chapter numbers in chapter names: put a number in front by a pattern, strip an existing one,
// and turn 第…章 numbers from Chinese numerals into digits and back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tomewick {

// True when the pattern holds at least one of the marks "1", "一", "壹".
bool isChapterNumberPattern(std::string_view pattern);

// The pattern with every "1" replaced by `number` in digits (zero-filled to the digit count of `count`
// when `zeroFill`), then every "一" by the plain numeral, then every "壹" by the financial numeral.
std::string chapterNumberText(std::string_view pattern, std::uint64_t number, std::uint64_t count,
                              bool zeroFill);

// What follows the first chapter-number match (第 12 章, 第一百零五回, …); the name itself without one.
std::string removeChapterNumber(std::string_view name);

// Every name given a number made from `pattern`, the first row numbered 0: "<number> <name>".
// With `removeOld`, an existing chapter number (and anything before it) goes first.
std::vector<std::string> addChapterNumbers(const std::vector<std::string>& names, std::string_view pattern,
                                           bool removeOld, bool zeroFill);

// 第<Chinese numeral><unit> … rewritten with digits: "第123章 rest" (text before the match goes).
// A numeral that cannot be read stays as it was. nullopt when the name has no such number.
std::optional<std::string> chapterNumberToArabic(std::string_view name);

// 第<digits><unit> … rewritten in plain Chinese numerals: "第一百二十三章 rest". nullopt without one.
std::optional<std::string> chapterNumberToChinese(std::string_view name);

}  // namespace tomewick

#pragma once

// Small text and list helpers of the list windows: display width, keyword search, de-duplication.

#include <string>
#include <string_view>
#include <vector>

namespace tomewick {

// True when the character is shown double width: U+4E00..U+9FA5, and every code below 32 or above 126.
bool isChinese(char32_t uchar);

// Display width of UTF-8 text in half-width units: 2 for each isChinese character, 1 for printable ASCII.
int getTextRealLen(std::string_view text);

// Ascending positions of the entries that contain `expression`, letter case ignored (Unicode case folding).
// An empty expression is contained in every entry.
std::vector<int> listSearchText(const std::vector<std::string>& list, std::string_view expression);

// `list` with repeated entries removed, each kept at its first place; entries compared exactly.
std::vector<std::string> stringListCleanRepeat(const std::vector<std::string>& list);

}  // namespace tomewick

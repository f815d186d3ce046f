#pragma once

// Address arithmetic for pages after the first: table-of-contents pages and chapter pages.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tomewick {

// [begin, end) of the last run of ASCII digits in `text`, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> lastDigitRun(std::string_view text);

// Adds `delta` (>= 0) to the decimal digits `digits`, keeping at least their width (zero-filled on the left).
std::string addToDigits(std::string_view digits, long long delta);

// Table-of-contents page `page` (1 = the address itself). Model 0 inserts `pageUrl` after the address's
// last digits and counts its own number up; model 1 counts the address's last number up.
// Empty when no page address can be formed (no digit where one is needed).
std::optional<std::string> getDirPageUrl(const std::string& url, int page, int pageModel,
                                         std::string_view pageUrl);

// Chapter page `page` (1 = the chapter address). Model 0 puts `pagePart` (its last number counted up)
// before the address's extension or at its end; model 1 counts the address's last number up.
std::optional<std::string> getChapterPageUrl(const std::string& url, int page, int pageModel,
                                             std::string_view pagePart);

// Every page of a chapter of `count` pages (`count` <= 1: only the chapter address).
// Empty when some page address cannot be formed.
std::vector<std::string> chapterPageUrls(const std::string& url, int count, int pageModel,
                                         std::string_view pagePart);

}  // namespace tomewick

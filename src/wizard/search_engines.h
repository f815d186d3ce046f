#pragma once

// The novel search tool of the wizard's first page: engines, common additions, the query and the
// address opened in the browser.

#include <array>
#include <string>
#include <string_view>

namespace tomewick {

using namespace std::string_view_literals;

struct SearchEngine {
    std::string_view name;
    std::string_view prefix;  // the percent-encoded query is appended
};

inline constexpr std::array<SearchEngine, 5> STRS_SEARCH_ENGINES = {{
    {"百度搜索"sv, "https://www.baidu.com/s?wd="sv},
    {"360搜索"sv, "https://www.so.com/s?q="sv},
    {"搜狐搜索"sv, "https://www.sogou.com/web?query="sv},
    {"微软 Bing"sv, "https://www.bing.com/search?q="sv},
    {"Google"sv, "https://www.google.com/search?q="sv},
}};

inline constexpr std::array STRS_SEARCH_ADDITIONS = {
    "免费小说"sv, "免费阅读"sv, "在线阅读"sv, "文学作品"sv, "热门小说"sv, "热门作品"sv,
    "新书推荐"sv, "已完结"sv,   "完本小说"sv, "连载中"sv,   "小说排行"sv, "编辑推荐"sv,
    "精品小说"sv, "本月推荐"sv, "本周推荐"sv, "短篇小说"sv, "轻小说"sv};

// The search text, then a blank and the addition when there is one, then " site:" and the host of
// the preset's domain when a preset is chosen (search engines take a host, not an address).
std::string buildSearchQuery(std::string_view text, std::string_view addition, std::string_view presetDomain);

// The engine's prefix followed by the query, percent-encoded as UTF-8 (unreserved characters kept);
// empty for an engine index outside the list.
std::string searchAddress(int engine, std::string_view query);

// Percent-encoding of a query value: everything but A-Z a-z 0-9 - . _ ~ as %XX.
std::string percentEncode(std::string_view text);

}  // namespace tomewick

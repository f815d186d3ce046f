#pragma once

// What the demo site answers instead of the page when one of its misbehaviour switches is on.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "demo_books.h"
#include "demo_site.h"

namespace tomewick::demo {

inline constexpr const char* DEMO_BAN_TEXT = "访问太频繁，请稍后再试";
inline constexpr const char* DEMO_AD_TEXT = "本章正在手打中，请稍后刷新。下载演示小说APP，免费阅读全本！";
inline constexpr const char* DEMO_OTHER_BOOK = "异乡来客";
inline constexpr int DEMO_OTHER_BOOK_CHAPTERS = 15;

class Misbehaviour {
public:
    explicit Misbehaviour(const DemoOptions& options);

    // The answer to request number `n` (from 1) for `path` whose real page is `page`.
    DemoPage answer(int n, const std::string& path, const DemoPage& page);
    int limitedCount() const;
    void setLayout(DemoLayout layout);

private:
    bool overRateLocked();
    std::optional<int> ddChapterOf(const std::string& path) const;

    DemoOptions m_options;
    mutable std::mutex m_mutex;
    long long m_second = -1;
    int m_inSecond = 0;
    int m_limited = 0;
    std::set<std::string> m_visited;
    std::map<std::string, int> m_tocVisits;
    DemoLayout m_layout = DemoLayout::Original;
};

}  // namespace tomewick::demo

// Advertisement expressions a user can read: "^.*(www\.site\.com|本站).*\n?" removes every line that
// names one of the fragments, whole, with its line end.

#include <algorithm>
#include <map>
#include <set>

#include "engine/chapter_proposal_parts.h"
#include "engine/directory.h"
#include "engine/proposal_support.h"
#include "engine/regex.h"
#include "engine/text_lines.h"
#include "engine/utf8.h"

namespace tomewick::proposal {

namespace {

// Longer lines are story text even when they mention a site: removing them would lose text.
constexpr std::size_t kLongestAdLine = 100;
// Shorter shared lines ("……", "嗯。") stand in many chapters as story text.
constexpr std::size_t kShortestSharedLine = 5;

constexpr std::string_view kSitePhrases[] = {
    "请记住",     "請記住",     "本站",     "域名",     "网址",     "網址",     "最快更新",
    "无弹窗",     "無彈窗",     "首发",     "首發",     "手机阅读", "手機閱讀", "本章未完",
    "点击下一页", "點擊下一頁", "一秒记住", "加入书签", "加入書簽",
};

const Regex& addressPattern() {
    static const Regex pattern =
        Regex::compile(
            "(?:https?://)?(?:[a-z0-9-]+\\.)+(?:com|net|org|cn|cc|info|bz|la|tv|me|co|xyz|top|vip|io|so|"
            "biz|us|tw|hk|in|cx|test|wang|club|site|online|app)\\b",
            Regex::IgnoreCase)
            .value();
    return pattern;
}

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    for (std::string_view piece : splitLines(text)) {
        std::string line = trimName(piece);
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// The fragment that marks the line as an advertisement, or empty text.
std::string siteFragment(const std::string& line, std::string_view siteName) {
    if (countCodePoints(line) > kLongestAdLine) {
        return {};
    }
    if (auto match = addressPattern().find(line)) {
        std::string address = line.substr(match->begin, match->end - match->begin);
        if (const std::size_t scheme = address.find("://"); scheme != std::string::npos) {
            address.erase(0, scheme + 3);
        }
        return address;
    }
    if (!siteName.empty() && line.find(siteName) != std::string::npos) {
        return std::string(siteName);
    }
    for (std::string_view phrase : kSitePhrases) {
        if (line.find(phrase) != std::string::npos) {
            return std::string(phrase);
        }
    }
    return {};
}

bool hasWordCharacters(std::string_view line) {
    std::size_t i = 0, words = 0;
    while (i < line.size()) {
        const char32_t c = nextCodePoint(line, i);
        words += (c >= 0x4E00 && c <= 0x9FFF) || (c < 0x80 && std::isalnum(static_cast<int>(c))) ? 1 : 0;
    }
    return words >= 2;
}

std::string expressionOf(const std::vector<std::string>& fragments) {
    if (fragments.empty()) {
        return {};
    }
    std::string alternatives;
    for (const std::string& f : fragments) {
        if (!alternatives.empty()) {
            alternatives += '|';
        }
        alternatives += escapeForRegex(f);
    }
    return "^.*(" + alternatives + ").*\\n?";
}

}  // namespace

AdProposal proposeAdExpressions(const std::vector<std::string>& pageTexts, std::string_view siteName) {
    AdProposal p;
    std::vector<std::string> site, shared;
    std::set<std::string> siteLines;
    std::map<std::string, std::size_t> pagesOfLine;
    std::set<std::string_view> seenTexts;
    for (const std::string& text : pageTexts) {
        // The same text twice is one chapter served at two addresses: every line would look shared.
        if (!seenTexts.insert(text).second) {
            continue;
        }
        std::set<std::string> onPage;
        for (std::string& line : linesOf(text)) {
            if (std::string fragment = siteFragment(line, siteName); !fragment.empty()) {
                if (std::ranges::find(site, fragment) == site.end()) {
                    site.push_back(fragment);
                }
                siteLines.insert(line);
                continue;
            }
            onPage.insert(std::move(line));
        }
        for (const std::string& line : onPage) {
            ++pagesOfLine[line];
        }
    }
    for (const std::string& text : pageTexts) {
        for (const std::string& line : linesOf(text)) {
            auto it = pagesOfLine.find(line);
            if (it == pagesOfLine.end() || it->second < 2 || countCodePoints(line) < kShortestSharedLine ||
                countCodePoints(line) > kLongestAdLine || !hasWordCharacters(line)) {
                continue;
            }
            if (std::ranges::find(shared, line) == shared.end()) {
                shared.push_back(line);
            }
        }
    }
    p.siteLines = siteLines.size();
    p.sharedLines = shared.size();
    p.clean1 = expressionOf(site);
    p.clean2 = expressionOf(shared);
    if (p.clean1.empty()) {
        std::swap(p.clean1, p.clean2);
    }
    return p;
}

}  // namespace tomewick::proposal

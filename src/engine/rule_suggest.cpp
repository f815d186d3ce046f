// The proposals with the pages fetched as the table-of-contents walk and the chapter capture fetch them.

#include "engine/fetch.h"
#include "engine/rule_proposal.h"

namespace tomewick {

namespace {

struct Fetched {
    std::string html;
    std::string url;  // after redirects
    std::string why;  // why nothing arrived
};

std::optional<Fetched> fetchPage(const std::string& url, std::string_view code, int timeout, int _try,
                                 std::string& why) {
    auto response = getHtmlRequests(url, timeout, _try);
    if (!isGoodResponse(response)) {
        why = "未能获取页面" +
              (response ? "（服务器返回 " + std::to_string(response->status) + "）" : std::string()) + "：" +
              url;
        return std::nullopt;
    }
    const std::string pageCode = resolvePageCode(response, code);
    return Fetched{getHtmlContent(*response, 1, pageCode), response->url.empty() ? url : response->url, ""};
}

RuleProposal nothingFound(std::string why) {
    RuleProposal failed;
    failed.reason = std::move(why);
    return failed;
}

}  // namespace

std::optional<std::string> RuleProposal::value(std::string_view key) const {
    for (const auto& [k, v] : rules) {
        if (k == key) {
            return v;
        }
    }
    return std::nullopt;
}

RuleProposal suggestTocRules(const std::string& url, std::string_view code, int timeout, int _try) {
    std::string why;
    auto page = fetchPage(url, code, timeout, _try, why);
    if (!page) {
        return nothingFound(why);
    }
    // Links are read where the page really is, as the walk reads them (without a query a redirect added).
    std::string base = url;
    if (page->url != url) {
        base = page->url.substr(0, page->url.find_first_of("?#"));
    }
    return proposeTocRules(page->html, url, base);
}

RuleProposal suggestChapterRules(const std::vector<std::string>& urls, std::string_view code, int timeout,
                                 int _try, std::string_view aloneNote) {
    std::vector<ChapterPage> chapters;
    std::string otherWhy;
    for (const std::string& url : urls) {
        std::string why;
        auto page = fetchPage(url, code, timeout, _try, why);
        if (!page) {
            if (chapters.empty()) {
                return nothingFound(why);
            }
            otherWhy = why;
            break;
        }
        chapters.push_back({url, std::move(page->html)});
    }
    PageFetch fetch = [&](const std::string& address) -> std::optional<std::string> {
        std::string ignored;
        auto page = fetchPage(address, code, timeout, _try, ignored);
        return page ? std::optional<std::string>(std::move(page->html)) : std::nullopt;
    };
    const bool allLoaded = otherWhy.empty();
    if (allLoaded) {
        RuleProposal together = proposeChapterRules(chapters, fetch);
        if (together.found() || chapters.size() < 2) {
            return together;
        }
    }
    // The other chapter may not load or be of another make; the first one still tells.
    chapters.resize(1);
    RuleProposal alone = proposeChapterRules(chapters, fetch);
    if (alone.found()) {
        alone.reason = std::string(aloneNote) + alone.reason;
    }
    return alone;
}

}  // namespace tomewick

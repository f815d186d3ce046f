// The proposals with the pages fetched as the table-of-contents walk and the chapter capture fetch them.

#include "engine/fetch.h"
#include "engine/memory_budget.h"
#include "engine/page_reader.h"
#include "engine/rule_proposal.h"

namespace tomewick {

namespace {

struct Fetched {
    std::string html;
    std::string url;  // after redirects
};

// Pages read as the walk and the capture read them, within the page memory budget; every page's
// share stays in `hold` until the proposal is done with them all.
std::optional<Fetched> fetchPage(const std::string& url, std::string_view code, std::size_t maxBodyBytes,
                                 int timeout, int _try, MemoryHold& hold, std::string& why) {
    PageText page = readPageText(url, code, maxBodyBytes, timeout, _try, hold);
    if (!page.refusal.empty()) {
        why = page.refusal;
        return std::nullopt;
    }
    if (!page.decoded || !isGoodResponse(page.response)) {
        why =
            "未能获取页面" +
            (page.response ? "（服务器返回 " + std::to_string(page.response->status) + "）" : std::string()) +
            "：" + url;
        return std::nullopt;
    }
    return Fetched{std::move(page.html), page.response->url.empty() ? url : page.response->url};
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
    PageKindScope kind(PageKind::Contents);
    std::string why;
    MemoryHold hold;
    auto page = fetchPage(url, code, INT_MAX_BODY_BYTES, timeout, _try, hold, why);
    if (!page) {
        return nothingFound(why);
    }
    // Links are read where the page really is, as the walk reads them (without a query a redirect added).
    std::string base = url;
    if (page->url != url) {
        base = page->url.substr(0, page->url.find_first_of("?#"));
    }
    RuleProposal proposal = proposeTocRules(page->html, url, base);
    if (!proposal.found()) {
        proposal.pageHtml = std::move(page->html);
    }
    return proposal;
}

RuleProposal suggestChapterRules(const std::vector<std::string>& urls, std::string_view code, int timeout,
                                 int _try, std::string_view aloneNote) {
    PageKindScope kind(PageKind::Chapter);
    std::vector<ChapterPage> chapters;
    std::string otherWhy;
    MemoryHold hold;
    for (const std::string& url : urls) {
        std::string why;
        auto page = fetchPage(url, code, INT_MAX_CHAPTER_BODY_BYTES, timeout, _try, hold, why);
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
        auto page = fetchPage(address, code, INT_MAX_CHAPTER_BODY_BYTES, timeout, _try, hold, ignored);
        return page ? std::optional<std::string>(std::move(page->html)) : std::nullopt;
    };
    const bool allLoaded = otherWhy.empty();
    if (allLoaded) {
        RuleProposal together = proposeChapterRules(chapters, fetch);
        if (together.found() || chapters.size() < 2) {
            if (!together.found()) {
                together.pageHtml = std::move(chapters.front().html);
            }
            return together;
        }
    }
    // The other chapter may not load or be of another make; the first one still tells.
    chapters.resize(1);
    RuleProposal alone = proposeChapterRules(chapters, fetch);
    if (alone.found()) {
        alone.reason = std::string(aloneNote) + alone.reason;
    } else {
        alone.pageHtml = std::move(chapters.front().html);
    }
    return alone;
}

}  // namespace tomewick

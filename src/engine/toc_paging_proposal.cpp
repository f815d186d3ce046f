// Contents paging found from the page's own navigation: the address of "下一页" (or of the page
// numbered 2) says how later pages are addressed; "尾页" (or the highest numbered page) how many there are.

#include <optional>

#include "engine/constants.h"
#include "engine/page_urls.h"
#include "engine/proposal_support.h"
#include "engine/toc_proposal_parts.h"
#include "engine/url.h"

namespace tomewick::proposal {

namespace {

struct PagingRule {
    int model = 0;
    std::string part = "_2";
};

struct PageLink {
    std::string url;
    int number = -1;  // as the link shows it
    bool next = false;
    bool last = false;
};

// The page number of `target` under `rule`, or -1.
int pageOf(const std::string& url, const PagingRule& rule, const std::string& target) {
    for (int page = 2; page <= INT_MAX_DIR_PAGE; ++page) {
        auto address = getDirPageUrl(url, page, rule.model, rule.part);
        if (!address) {
            return -1;
        }
        if (*address == target) {
            return page;
        }
    }
    return -1;
}

// The rule that makes `target` page `page` of `url`: the address counted up ("顺序页数"), or a part put
// after the address's last digits ("插入后缀页").
std::optional<PagingRule> ruleFor(const std::string& url, const std::string& target, int page) {
    if (getDirPageUrl(url, page, 1, "") == target) {
        return PagingRule{1, "_2"};
    }
    const std::size_t end = lastDigitRun(url) ? lastDigitRun(url)->second : 0;
    if (end == 0 || target.size() <= url.size() ||
        !target.starts_with(std::string_view(url).substr(0, end)) ||
        !target.ends_with(std::string_view(url).substr(end))) {
        return std::nullopt;
    }
    std::string part = target.substr(end, target.size() - url.size());
    // The part as page 2 has it: its last number counted back to 2.
    const auto digits = lastDigitRun(part);
    if (!digits) {
        return std::nullopt;
    }
    const auto [digitsBegin, digitsEnd] = *digits;
    std::string two = std::to_string(2);
    if (two.size() < digitsEnd - digitsBegin) {
        two.insert(0, digitsEnd - digitsBegin - two.size(), '0');
    }
    part.replace(digitsBegin, digitsEnd - digitsBegin, two);
    PagingRule rule{0, part};
    if (getDirPageUrl(url, page, 0, part) == target) {
        return rule;
    }
    return std::nullopt;
}

std::string modelName(const PagingRule& rule) {
    return rule.model == 1 ? "顺序页数" : "插入后缀页 " + rule.part;
}

}  // namespace

TocPagingProposal proposeTocPaging(const std::shared_ptr<const HtmlDocument>& doc,
                                   const std::vector<const GumboNode*>& elements, const std::string& url,
                                   const std::string& base) {
    std::vector<PageLink> pageLinks;
    for (const GumboNode* e : elements) {
        if (!html::hasName(e, "a")) {
            continue;
        }
        const std::string raw = trimLink(attributeOf(e, "href"));
        if (raw.empty() || raw.front() == '#' || raw.starts_with("javascript:")) {
            continue;
        }
        const std::string text = cleanText(HtmlNode{doc, e}.text());
        PageLink link{"", pageNumberText(text), isNextPageText(text), isLastPageText(text)};
        if (!link.next && !link.last && link.number < 2) {
            continue;
        }
        link.url = getWholeURL(raw, base);
        if (link.url != url && link.url != base) {
            pageLinks.push_back(std::move(link));
        }
    }
    TocPagingProposal p;
    if (pageLinks.empty()) {
        p.reason = "未发现目录分页";
        return p;
    }
    // How later pages are addressed: from the next page, else from the page numbered 2, else from the
    // last page (counted from the address itself).
    std::optional<PagingRule> rule;
    bool sawNext = false;
    for (const PageLink& link : pageLinks) {
        sawNext = sawNext || link.next;
        if (!rule && (link.next || link.number == 2)) {
            rule = ruleFor(url, link.url, 2);
        }
    }
    for (const PageLink& link : pageLinks) {
        for (int page = 2; !rule && link.last && page <= INT_MAX_DIR_PAGE; ++page) {
            auto address = getDirPageUrl(url, page, 1, "");
            if (!address) {
                break;
            }
            if (*address == link.url) {
                rule = PagingRule{1, "_2"};
            }
        }
    }
    if (!rule) {
        p.reason = "发现目录分页链接，但其网址无法用目录分页规则表示";
        return p;
    }
    p.model = rule->model;
    p.part = rule->part;
    int last = -1, highest = -1;
    for (const PageLink& link : pageLinks) {
        const int page = pageOf(url, *rule, link.url);
        if (page < 0) {
            continue;
        }
        if (link.last) {
            last = std::max(last, page);
        }
        if (link.number == page) {
            highest = std::max(highest, page);
        }
    }
    if (last >= 2) {
        p.page = last;
        p.reason = "目录分 " + std::to_string(last) + " 页（" + modelName(*rule) + "，页数取自“尾页”）";
    } else if (sawNext) {
        p.page = 0;
        p.reason = "目录有“下一页”（" + modelName(*rule) + "），页数自动判断";
    } else if (highest >= 2) {
        p.page = highest;
        p.reason = "目录分 " + std::to_string(highest) + " 页（" + modelName(*rule) + "）";
    } else {
        p.page = 0;
        p.reason = "目录有分页（" + modelName(*rule) + "），页数自动判断";
    }
    return p;
}

}  // namespace tomewick::proposal

// The chapter rule found for the user: the element with the most running text, the simplest rule that
// selects it on every sample page, the chapter paging, and the lines to clean away.

#include <algorithm>

#include "engine/chapter_proposal_parts.h"
#include "engine/page_urls.h"
#include "engine/proposal_support.h"
#include "engine/rule_proposal.h"
#include "engine/tag_select.h"
#include "engine/text_cleanup.h"
#include "engine/utf8.h"

namespace tomewick {

namespace {

using namespace proposal;

// The chapter page counts the wizard offers.
constexpr int kMostChapterPages = 12;
// The trim model proposed: indents and blank lines go, as most sites indent with blanks.
constexpr int kTrimModel = 3;
// Each rule tried reads every sample page: class words and other attributes tried per element, so that
// an element with thousands of them costs no more than an ordinary one.
constexpr std::size_t kMostWordsTried = 8;
constexpr std::size_t kMostAttributesTried = 4;

struct Sample {
    std::string url;
    std::shared_ptr<const HtmlDocument> doc;
    std::vector<const GumboNode*> elements;
    const GumboNode* text = nullptr;
    std::size_t textLength = 0;  // visible characters of the text element, as the engine reads it
};

Sample sampleOf(std::string url, const std::string& html) {
    Sample s{std::move(url), HtmlDocument::parse(html), {}, nullptr, 0};
    s.elements = elementsInOrder(*s.doc);
    s.text = findTextElement(s.doc, s.elements);
    if (s.text) {
        s.textLength = visibleLength(nodeTextWithBreaks(HtmlNode{s.doc, s.text}));
    }
    return s;
}

struct TextRule {
    int model = 3;
    std::string tag;
    std::string attr;
    std::string value;
};

// The page text as the engine builds it (a line end before each selected part), trimmed.
std::string ruleText(const Sample& s, const TextRule& rule) {
    auto parts = selectTags(s.doc, rule.model, rule.tag, rule.attr, rule.value, 0);
    std::string text;
    if (parts) {
        for (const HtmlNode& part : *parts) {
            text += '\n';
            text += nodeTextWithBreaks(part);
        }
    }
    return textTrimTool(text, kTrimModel);
}

// The rule reads each sample's text element, and not much else.
bool readsText(const std::vector<Sample>& samples, const TextRule& rule) {
    for (const Sample& s : samples) {
        if (!s.text) {
            continue;
        }
        const std::size_t expected = s.textLength;
        const std::size_t got = visibleLength(ruleText(s, rule));
        if (got * 10 < expected * 9 || got > expected + expected / 4 + 100) {
            return false;
        }
    }
    return true;
}

std::vector<TextRule> rulesFor(const GumboNode* e) {
    std::vector<TextRule> out;
    std::string buffer;
    for (int up = 0; up <= 3 && e && !html::hasName(e, "body"); ++up, e = parentElement(e)) {
        const std::string tag(html::elementName(e, buffer));
        const std::string_view id = attributeOf(e, "id");
        if (isStableName(id)) {
            out.push_back({3, tag, "id", std::string(id)});
        }
        const auto words = html::splitWords(attributeOf(e, "class"));
        std::size_t wordsTried = 0;
        for (std::string_view word : words) {
            if (isStableName(word) && wordsTried++ < kMostWordsTried) {
                out.push_back({3, tag, "class", std::string(word)});
            }
        }
        if (words.size() > 1) {
            out.push_back({3, tag, "class", std::string(attributeOf(e, "class"))});
        }
        if (!id.empty() && !isStableName(id)) {
            out.push_back({3, tag, "id", std::string(id)});
        }
        const GumboVector& attrs = e->v.element.attributes;
        for (unsigned i = 0, tried = 0; i < attrs.length && tried < kMostAttributesTried; ++i) {
            auto* attr = static_cast<const GumboAttribute*>(attrs.data[i]);
            const std::string_view name = attr->name;
            if (name != "id" && name != "class" && !name.starts_with("on") && *attr->value) {
                out.push_back({3, tag, std::string(name), attr->value});
                ++tried;
            }
        }
        if (up == 0) {
            out.push_back({0, tag, "", ""});
        }
    }
    return out;
}

std::string describeRule(const TextRule& rule) {
    if (rule.model == 0) {
        return rule.tag;
    }
    if (rule.attr == "id") {
        return rule.tag + "#" + rule.value;
    }
    if (rule.attr == "class") {
        return rule.tag + "." + rule.value;
    }
    const std::string value = interceptText(rule.value, 24, 0, 1, "…");
    return rule.tag + "[" + rule.attr + "=" + value + "]";
}

// "（1/3）" in a heading or the title: the number of pages the chapter says it has.
int statedPageCount(const Sample& s) {
    for (const GumboNode* e : s.elements) {
        if (!html::hasName(e, "h1") && !html::hasName(e, "title")) {
            continue;
        }
        const std::string text = HtmlNode{s.doc, e}.text();
        for (std::size_t at = text.find("1/"); at != std::string::npos; at = text.find("1/", at + 2)) {
            if (at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9') {
                continue;
            }
            std::size_t end = at + 2;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
                ++end;
            }
            if (end > at + 2 && end - at - 2 <= 2) {
                return std::clamp(std::stoi(text.substr(at + 2, end - at - 2)), 2, kMostChapterPages);
            }
        }
    }
    return 2;
}

// Text that says the chapter goes on on another page, for sites that do not link to it.
bool saysToBeContinued(const Sample& s) {
    if (!s.text) {
        return false;
    }
    const std::string text = HtmlNode{s.doc, s.text}.text();
    for (std::string_view words : {"本章未完", "下一页继续", "下一頁繼續", "未完待续"}) {
        if (text.find(words) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void addRule(RuleProposal& p, std::string key, std::string value) {
    p.rules.emplace_back(std::move(key), std::move(value));
}

}  // namespace

RuleProposal proposeChapterRules(const std::vector<ChapterPage>& chapters, const PageFetch& fetch) {
    RuleProposal proposal;
    if (chapters.empty()) {
        proposal.reason = "没有章节页可供分析。";
        return proposal;
    }
    std::vector<Sample> samples;
    samples.reserve(chapters.size());
    for (const ChapterPage& page : chapters) {
        samples.push_back(sampleOf(page.url, page.html));
    }
    const std::string url = samples.front().url;
    if (!samples.front().text) {
        proposal.reason = "页面中没有成段的正文，无法推荐章节规则。";
        return proposal;
    }

    // Chapter paging: the page's "下一页" to its own page 2, or, for a page that only says it goes on,
    // a page 2 that answers with more of the text.
    const Sample first = samples.front();  // samples grows below
    std::optional<ChapterPaging> paging = chapterPagingFor(url, nextPageLink(first.doc, first.elements, url));
    const bool linked = paging.has_value();
    std::vector<Sample> later;
    if (!paging && fetch && saysToBeContinued(first)) {
        for (const ChapterPaging& guess : {ChapterPaging{1, "_2"}, ChapterPaging{0, "_2"}}) {
            auto address = getChapterPageUrl(url, 2, guess.model, guess.part);
            if (!address || *address == url || (guess.model == 1 && !chapterPagingFor(url, *address))) {
                continue;
            }
            if (auto html = fetch(*address)) {
                Sample page = sampleOf(*address, *html);
                if (page.text &&
                    HtmlNode{page.doc, page.text}.text() != HtmlNode{first.doc, first.text}.text()) {
                    paging = guess;
                    later.push_back(std::move(page));
                    break;
                }
            }
        }
    }
    int pageCount = 1;
    if (paging && fetch) {
        pageCount = later.empty() ? 1 : 2;
        for (int page = pageCount + 1; page <= kMostChapterPages + 1; ++page) {
            const Sample& previous = later.empty() ? first : later.back();
            auto address = getChapterPageUrl(url, page, paging->model, paging->part);
            if (!address) {
                break;
            }
            const bool goesOn = linked
                                    ? nextPageLink(previous.doc, previous.elements, previous.url) == *address
                                    : saysToBeContinued(previous);
            if (!goesOn || page > kMostChapterPages) {
                break;
            }
            auto html = fetch(*address);
            if (!html) {
                break;
            }
            Sample next = sampleOf(*address, *html);
            if (!next.text) {
                break;
            }
            later.push_back(std::move(next));
            pageCount = page;
        }
        if (linked && pageCount == 1) {
            pageCount = 2;  // page 2 is linked but did not arrive: still a split chapter
        }
    } else if (paging) {
        pageCount = statedPageCount(first);
    }
    for (Sample& s : later) {
        samples.push_back(std::move(s));
    }

    TextRule rule;
    bool found = false;
    for (const TextRule& candidate : rulesFor(first.text)) {
        if (readsText(samples, candidate)) {
            rule = candidate;
            found = true;
            break;
        }
    }
    if (!found) {
        proposal.reason = "正文在 " + describeElement(first.text) + " 中，但没有一条规则能只选中它。";
        return proposal;
    }

    std::vector<std::string> texts;
    texts.reserve(samples.size());
    for (const Sample& s : samples) {
        texts.push_back(ruleText(s, rule));
    }
    const AdProposal ads = proposeAdExpressions(texts, siteNameOf(first.doc, first.elements));

    addRule(proposal, "ContentModel", std::to_string(rule.model));
    addRule(proposal, "ContentTagName", rule.tag);
    addRule(proposal, "ContentAttrName", rule.attr);
    addRule(proposal, "ContentAttrValue", rule.value);
    addRule(proposal, "ContentPage", std::to_string(paging ? pageCount : 1));
    addRule(proposal, "PageModel", std::to_string(paging ? paging->model : 0));
    addRule(proposal, "PageUrl", paging ? paging->part : "_2");
    addRule(proposal, "TrimModel", std::to_string(kTrimModel));
    addRule(proposal, "DelAhead", "0");
    addRule(proposal, "DelBehind", "0");
    addRule(proposal, "CleanAd1", ads.clean1);
    addRule(proposal, "CleanAd2", ads.clean2);
    addRule(proposal, "AdRegular", "1");

    const std::string clean = getHandleText(texts.front(), 0, 0, 0, ads.clean1, ads.clean2, 1);
    std::string reason =
        "正文在 " + describeRule(rule) + " 中（第 1 页 " + std::to_string(visibleLength(clean)) + " 字）";
    if (paging) {
        reason += "；每章分 " + std::to_string(pageCount) + " 页（" +
                  (paging->model == 1 ? std::string("顺序页数") : "插入后缀页 " + paging->part) +
                  (linked ? "，据“下一页”链接" : "，据“本章未完”和试取的第 2 页") + "）";
    }
    reason += "；去行首空格及空行";
    if (ads.siteLines > 0) {
        reason += "；清除 " + std::to_string(ads.siteLines) + " 种含网址或站名的行";
    }
    if (ads.sharedLines > 0) {
        reason += "；清除 " + std::to_string(ads.sharedLines) + " 种在多页中重复的行";
    }
    if (chapters.size() == 1) {
        reason += "（再给一章可找出两章共有的广告行）";
    }
    proposal.reason = reason + "。";
    return proposal;
}

}  // namespace tomewick

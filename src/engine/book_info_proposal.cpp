// The book-info rules: for the author, the description and the cover, the simplest rule whose first
// element is the one a reader would take for it.

#include <algorithm>
#include <optional>

#include "engine/ascii.h"
#include "engine/directory.h"
#include "engine/proposal_support.h"
#include "engine/tag_select.h"
#include "engine/toc_proposal_parts.h"
#include "engine/url.h"
#include "engine/utf8.h"

namespace tomewick::proposal {

namespace {

constexpr std::size_t kLongestAuthor = 40;
constexpr std::size_t kLongestDescription = 8000;

std::string namesOf(const GumboNode* node) {
    std::string names(attributeOf(node, "id"));
    names += ' ';
    names += attributeOf(node, "class");
    return lowerAscii(names);
}

bool named(const GumboNode* node, std::initializer_list<std::string_view> words) {
    const std::string names = namesOf(node);
    return std::ranges::any_of(words, [&](std::string_view w) { return names.find(w) != std::string::npos; });
}

// The simplest rule whose first element is `node`: its tag alone, by id, by a class word.
std::optional<InfoRule> ruleFor(const std::shared_ptr<const HtmlDocument>& doc, const GumboNode* node) {
    std::string buffer;
    const std::string tag(html::elementName(node, buffer));
    auto fits = [&](const InfoRule& rule) {
        auto first = firstTag(doc, rule.tag, rule.attr, rule.value);
        return first && first->node == node;
    };
    if (InfoRule rule{tag, "", ""}; fits(rule)) {
        return rule;
    }
    if (std::string_view id = attributeOf(node, "id"); !id.empty() && isStableName(id)) {
        if (InfoRule rule{tag, "id", std::string(id)}; fits(rule)) {
            return rule;
        }
    }
    for (std::string_view word : html::splitWords(attributeOf(node, "class"))) {
        if (InfoRule rule{tag, "class", std::string(word)}; isStableName(word) && fits(rule)) {
            return rule;
        }
    }
    return std::nullopt;
}

bool isInside(const GumboNode* node, const GumboNode* outer) {
    for (const GumboNode* up = parentElement(node); up; up = parentElement(up)) {
        if (up == outer) {
            return true;
        }
    }
    return false;
}

std::string describeRule(const InfoRule& rule) {
    return rule.attr.empty() ? rule.tag : rule.tag + (rule.attr == "id" ? "#" : ".") + rule.value;
}

std::optional<InfoRule> proposeAuthor(const std::shared_ptr<const HtmlDocument>& doc,
                                      const std::vector<const GumboNode*>& elements) {
    // The innermost element whose whole short text is "作者：…" first, then one named author.
    const GumboNode* labelled = nullptr;
    const GumboNode* byName = nullptr;
    for (const GumboNode* e : elements) {
        if (html::isHiddenTextElement(e) || html::hasName(e, "title") || html::hasName(e, "meta")) {
            continue;
        }
        std::string text;
        if (!textWithin(e, kLongestAuthor * 4, text)) {
            continue;
        }
        text = cleanText(text);
        const std::string author = withoutAuthorLabel(text);
        if (author.empty() || countCodePoints(author) > kLongestAuthor) {
            continue;
        }
        if (author != text && (!labelled || isInside(e, labelled))) {
            labelled = e;  // the innermost element of the first labelled branch
        } else if (!byName && named(e, {"author", "writer", "zuozhe"})) {
            byName = e;
        }
    }
    for (const GumboNode* e : {labelled, byName}) {
        if (e != nullptr) {
            if (auto rule = ruleFor(doc, e)) {
                return rule;
            }
        }
    }
    return std::nullopt;
}

std::optional<InfoRule> proposeDescription(const std::shared_ptr<const HtmlDocument>& doc,
                                           const std::vector<const GumboNode*>& elements) {
    for (const GumboNode* e : elements) {
        if (html::hasName(e, "meta") || !named(e, {"intro", "desc", "summary", "jianjie", "synopsis"})) {
            continue;
        }
        std::string text;
        if (!textWithin(e, kLongestDescription, text) || visibleLength(text) < 10) {
            continue;
        }
        if (auto rule = ruleFor(doc, e)) {
            return rule;
        }
    }
    return std::nullopt;
}

std::optional<InfoRule> proposeCover(const std::shared_ptr<const HtmlDocument>& doc,
                                     const std::vector<const GumboNode*>& elements, const std::string& url) {
    const std::initializer_list<std::string_view> kCoverWords = {"cover", "fmimg", "bookimg", "book-img",
                                                                 "fengmian"};
    for (const GumboNode* e : elements) {
        if (!html::hasName(e, "img")) {
            continue;
        }
        const std::string src(attributeOf(e, "src"));
        const bool coverImage = named(e, kCoverWords) || lowerAscii(src).find("cover") != std::string::npos ||
                                std::string(attributeOf(e, "alt")).find("封面") != std::string::npos;
        const GumboNode* holder = nullptr;
        for (const GumboNode* up = parentElement(e); up && !holder && !html::hasName(up, "body");
             up = parentElement(up)) {
            if (named(up, kCoverWords)) {
                holder = up;
            }
        }
        if (!coverImage && !holder) {
            continue;
        }
        std::string want;
        for (std::string_view name : {"data-src", "data-original", "src"}) {
            if (want = trimName(attributeOf(e, name)); !want.empty()) {
                break;
            }
        }
        want = getWholeURL(want, url);
        for (const GumboNode* node : {e, holder}) {
            auto rule = node != nullptr ? ruleFor(doc, node) : std::nullopt;
            if (!rule) {
                continue;
            }
            // The rule must lead to this very image.
            BookInfoRules only;
            only.cover = *rule;
            if (readBookInfo(doc, url, only).cover == want) {
                return rule;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

BookInfoProposal proposeBookInfoRules(const std::shared_ptr<const HtmlDocument>& doc,
                                      const std::vector<const GumboNode*>& elements, const std::string& url) {
    BookInfoProposal p;
    const BookInfo meta = readBookMeta(doc, url);
    std::vector<std::string> found;
    if (meta.author.empty()) {
        if (auto rule = proposeAuthor(doc, elements)) {
            p.rules.author = *rule;
            found.push_back("作者取自 " + describeRule(*rule));
        }
    }
    if (meta.description.empty()) {
        if (auto rule = proposeDescription(doc, elements)) {
            p.rules.description = *rule;
            found.push_back("简介取自 " + describeRule(*rule));
        }
    }
    if (meta.cover.empty()) {
        if (auto rule = proposeCover(doc, elements, url)) {
            p.rules.cover = *rule;
            found.push_back("封面取自 " + describeRule(*rule));
        }
    }
    for (const std::string& part : found) {
        p.reason += (p.reason.empty() ? "" : "，") + part;
    }
    return p;
}

}  // namespace tomewick::proposal

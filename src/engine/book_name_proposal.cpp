// The book-name rule: the name as the page's own metadata or title gives it, then the simplest rule
// whose first element holds exactly that name.

#include <algorithm>

#include "engine/directory.h"
#include "engine/proposal_support.h"
#include "engine/toc_proposal_parts.h"
#include "engine/utf8.h"

namespace tomewick::proposal {

namespace {

constexpr std::size_t kLongestName = 40;

bool isHeading(const GumboNode* node) {
    return html::hasName(node, "h1") || html::hasName(node, "h2") || html::hasName(node, "h3");
}

bool mayHoldName(const GumboNode* node) {
    if (isHeading(node)) {
        return true;
    }
    if (elementChildCount(node, 3) > 2 || html::hasName(node, "a") || html::hasName(node, "title") ||
        html::hasName(node, "option") || html::isHiddenTextElement(node)) {
        return false;
    }
    std::string names(attributeOf(node, "id"));
    names += ' ';
    names += attributeOf(node, "class");
    return names.find("name") != std::string::npos || names.find("title") != std::string::npos ||
           names.find("book") != std::string::npos;
}

// The name the site gives in its metadata (og:novel:book_name), if any.
std::string metadataName(const std::vector<const GumboNode*>& elements) {
    for (const GumboNode* e : elements) {
        if (html::hasName(e, "meta") && attributeOf(e, "property") == "og:novel:book_name") {
            return cleanText(attributeOf(e, "content"));
        }
    }
    return {};
}

}  // namespace

BookNameProposal proposeBookName(const std::shared_ptr<const HtmlDocument>& doc,
                                 const std::vector<const GumboNode*>& elements) {
    std::string title;
    for (const GumboNode* e : elements) {
        if (html::hasName(e, "title")) {
            title = cleanText(HtmlNode{doc, e}.text());
            break;
        }
    }
    std::string name = metadataName(elements);
    // Elements that may hold the name, in document order, with their text.
    std::vector<std::pair<const GumboNode*, std::string>> holders;
    for (const GumboNode* e : elements) {
        if (!mayHoldName(e)) {
            continue;
        }
        // A holder of a long text is no name: it is not read through.
        std::string text;
        if (!textWithin(e, kLongestName * 4 + 256, text)) {
            continue;
        }
        text = cleanText(text);
        const std::size_t length = countCodePoints(text);
        if (length >= 1 && length <= kLongestName) {
            holders.emplace_back(e, std::move(text));
        }
    }
    if (name.empty() && !title.empty()) {
        // The longest holder text the title begins with, else the longest it contains.
        std::string prefix, inside;
        for (const auto& [e, text] : holders) {
            if (title.starts_with(text) && text.size() > prefix.size()) {
                prefix = text;
            } else if (title.find(text) != std::string::npos && text.size() > inside.size()) {
                inside = text;
            }
        }
        name = !prefix.empty() ? prefix : inside;
    }
    if (name.empty()) {
        auto heading = std::ranges::find_if(holders, [](const auto& h) { return isHeading(h.first); });
        if (heading != holders.end()) {
            name = heading->second;
        }
    }
    BookNameProposal p;
    if (name.empty()) {
        p.reason = "未找到书名所在的元素，书名规则保持 h2";
        return p;
    }
    auto fits = [&](std::string_view tag, std::string_view attr, std::string_view value) {
        return getBookName(doc, tag, attr, value) == name;
    };
    auto take = [&](std::string tag, std::string attr, std::string value, const std::string& where) {
        p.tag = std::move(tag);
        p.attr = std::move(attr);
        p.value = std::move(value);
        p.reason = "书名“" + name + "”取自 " + where;
        return p;
    };
    // The default h2 falls back to the first h1 and h3 when the page has no h2 text.
    if (fits("h2", "", "")) {
        std::string where = "h2";
        for (std::string_view tag : {"h2", "h1", "h3"}) {
            auto found =
                std::ranges::find_if(elements, [&](const GumboNode* e) { return html::hasName(e, tag); });
            if (found != elements.end() && !HtmlNode{doc, *found}.text().empty()) {
                where = tag == "h2"
                            ? "h2"
                            : std::string(tag) + "（书名规则 h2 找不到时取 " + std::string(tag) + "）";
                break;
            }
        }
        return take("h2", "", "", where);
    }
    for (std::string_view tag : {"h1", "h3"}) {
        if (fits(tag, "", "")) {
            return take(std::string(tag), "", "", std::string(tag));
        }
    }
    for (const auto& [e, text] : holders) {
        if (text != name) {
            continue;
        }
        std::string buffer;
        const std::string tag(html::elementName(e, buffer));
        if (std::string_view id = attributeOf(e, "id"); !id.empty() && fits(tag, "id", id)) {
            return take(tag, "id", std::string(id), describeElement(e));
        }
        for (std::string_view word : html::splitWords(attributeOf(e, "class"))) {
            if (fits(tag, "class", word)) {
                return take(tag, "class", std::string(word), describeElement(e));
            }
        }
    }
    p.reason = "书名“" + name + "”所在的元素无法用规则选中，书名规则保持 h2";
    return p;
}

}  // namespace tomewick::proposal

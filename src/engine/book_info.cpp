#include "engine/book_info.h"

#include "engine/directory.h"
#include "engine/html_tree.h"
#include "engine/tag_select.h"
#include "engine/text_lines.h"
#include "engine/url.h"
#include "engine/utf8.h"

namespace tomewick {

namespace {

// Walks elements in document order until `visit` returns false.
template <typename Visit>
bool walkElements(const GumboNode* node, Visit& visit) {
    const bool element = html::isElementNode(node);
    if (!element && node->type != GUMBO_NODE_DOCUMENT) {
        return true;
    }
    if (element && !visit(node)) {
        return false;
    }
    const GumboVector* children = html::childrenOf(node);
    for (unsigned i = 0; children != nullptr && i < children->length; ++i) {
        if (!walkElements(static_cast<const GumboNode*>(children->data[i]), visit)) {
            return false;
        }
    }
    return true;
}

std::string attributeText(const GumboNode* node, std::string_view name) {
    const GumboAttribute* a = html::findAttribute(node, name);
    return a != nullptr ? std::string(a->value) : std::string();
}

// Lines trimmed, empty ones dropped, at most INT_MAX_DESCRIPTION_BYTES.
std::string tidyDescription(std::string_view text) {
    std::string out;
    for (std::string_view line : splitLines(text)) {
        std::string trimmed = trimName(line);
        if (trimmed.empty()) {
            continue;
        }
        if (!out.empty()) {
            out += '\n';
        }
        out += trimmed;
    }
    if (out.size() > INT_MAX_DESCRIPTION_BYTES) {
        std::size_t cut = INT_MAX_DESCRIPTION_BYTES;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        out.resize(cut);
    }
    return out;
}

// A <br>, <p> or </p> written into a tag's value, as sites copy their page's description there: a line
// end. Other text between < and > is the description's own.
std::string lineMarkupAsLineEnds(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t close = text[i] == '<' ? text.find('>', i) : std::string_view::npos;
        if (close != std::string_view::npos) {
            std::string name;
            for (char ch : text.substr(i + 1, close - i - 1)) {
                name += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
            }
            while (!name.empty() && (name.back() == '/' || name.back() == ' ')) {
                name.pop_back();
            }
            const std::string first = name.substr(0, name.find(' '));
            if (first == "br" || first == "p" || first == "/p") {
                out += '\n';
                i = close + 1;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

// The image address an element stands for: a lazy page's data-src before the placeholder src.
std::string imageAddressOf(const GumboNode* node) {
    if (html::hasName(node, "meta")) {
        return attributeText(node, "content");
    }
    std::string found;
    auto visit = [&](const GumboNode* n) {
        if (!html::hasName(n, "img")) {
            return true;
        }
        for (std::string_view name : {"data-src", "data-original", "src"}) {
            found = trimName(attributeText(n, name));
            if (!found.empty()) {
                break;
            }
        }
        return found.empty();
    };
    walkElements(node, visit);
    return found;
}

std::string elementText(const HtmlNode& node) {
    return html::hasName(node.node, "meta") ? attributeText(node.node, "content") : node.text();
}

}  // namespace

const std::array<BookRuleKey, 9> STRS_BOOK_RULE_KEYS = {{
    {"AuthorTag", "作者标签名", &BookInfoRules::author, &InfoRule::tag},
    {"AuthorAttr", "作者属性名", &BookInfoRules::author, &InfoRule::attr},
    {"AuthorValue", "作者属性值", &BookInfoRules::author, &InfoRule::value},
    {"IntroTag", "简介标签名", &BookInfoRules::description, &InfoRule::tag},
    {"IntroAttr", "简介属性名", &BookInfoRules::description, &InfoRule::attr},
    {"IntroValue", "简介属性值", &BookInfoRules::description, &InfoRule::value},
    {"CoverTag", "封面标签名", &BookInfoRules::cover, &InfoRule::tag},
    {"CoverAttr", "封面属性名", &BookInfoRules::cover, &InfoRule::attr},
    {"CoverValue", "封面属性值", &BookInfoRules::cover, &InfoRule::value},
}};

const BookRuleKey* findBookRuleKey(std::string_view key) {
    for (const BookRuleKey& k : STRS_BOOK_RULE_KEYS) {
        if (k.key == key) {
            return &k;
        }
    }
    return nullptr;
}

std::string getBookRule(const BookInfoRules& rules, std::string_view key) {
    const BookRuleKey* k = findBookRuleKey(key);
    return k != nullptr ? rules.*(k->rule).*(k->part) : std::string();
}

bool setBookRule(BookInfoRules& rules, std::string_view key, std::string value) {
    const BookRuleKey* k = findBookRuleKey(key);
    if (k == nullptr) {
        return false;
    }
    rules.*(k->rule).*(k->part) = std::move(value);
    return true;
}

std::string withoutAuthorLabel(std::string_view text) {
    std::string name = trimName(text);
    for (std::string_view label : {"作者", "作　者", "作 者", "著者"}) {
        if (!name.starts_with(label)) {
            continue;
        }
        std::string_view rest = std::string_view(name).substr(label.size());
        for (std::string_view colon : {"：", ":", "/", "／"}) {
            if (rest.starts_with(colon)) {
                return trimName(rest.substr(colon.size()));
            }
        }
    }
    return name;
}

BookInfo readBookMeta(const std::shared_ptr<const HtmlDocument>& doc, const std::string& pageUrl) {
    BookInfo info;
    if (!doc) {
        return info;
    }
    auto visit = [&](const GumboNode* n) {
        if (html::hasName(n, "body")) {
            return false;  // the tags stand in the head
        }
        if (!html::hasName(n, "meta")) {
            return true;
        }
        std::string property = attributeText(n, "property");
        if (property.empty()) {
            property = attributeText(n, "name");
        }
        const std::string content = attributeText(n, "content");
        if (property == "og:novel:author" && info.author.empty()) {
            info.author = withoutAuthorLabel(content);
        } else if (property == "og:description" && info.description.empty()) {
            info.description = tidyDescription(lineMarkupAsLineEnds(content));
        } else if (property == "og:image" && info.cover.empty() && !trimName(content).empty()) {
            info.cover = getWholeURL(trimName(content), pageUrl);
        } else if (property == "og:novel:category" && info.category.empty()) {
            info.category = trimName(content);
        } else if (property == "og:novel:book_name" && info.bookName.empty()) {
            info.bookName = trimName(content);
        }
        return true;
    };
    walkElements(doc->root(), visit);
    return info;
}

BookInfo readBookInfo(const std::shared_ptr<const HtmlDocument>& doc, const std::string& pageUrl,
                      const BookInfoRules& rules) {
    BookInfo info = readBookMeta(doc, pageUrl);
    auto chosen = [&](const InfoRule& rule) -> std::optional<HtmlNode> {
        return rule.empty() ? std::nullopt : firstTag(doc, rule.tag, rule.attr, rule.value);
    };
    if (auto node = chosen(rules.author)) {
        if (std::string author = withoutAuthorLabel(elementText(*node)); !author.empty()) {
            info.author = std::move(author);
        }
    }
    if (auto node = chosen(rules.description)) {
        if (std::string text = tidyDescription(elementText(*node)); !text.empty()) {
            info.description = std::move(text);
        }
    }
    if (auto node = chosen(rules.cover)) {
        if (std::string address = imageAddressOf(node->node); !address.empty()) {
            info.cover = getWholeURL(address, pageUrl);
        }
    }
    return info;
}

BookInfo readBookInfo(const std::string& html, const std::string& pageUrl, const BookInfoRules& rules) {
    return readBookInfo(HtmlDocument::parse(html), pageUrl, rules);
}

}  // namespace tomewick

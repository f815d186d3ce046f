#include "engine/tag_select.h"

#include <functional>

#include "engine/regex.h"

namespace tomewick {

namespace {

// Plain values compare equal; regular ones are searched. Compiled once per selection.
class ValueMatcher {
public:
    static Result<ValueMatcher> make(std::string_view value, bool regular) {
        ValueMatcher m;
        m.m_value = value;
        if (regular) {
            auto re = Regex::compile(value);
            if (!re) {
                return Result<ValueMatcher>::failure("正则表达式有误，无法编译：" + re.error());
            }
            m.m_regex.emplace(std::move(re).value());
        }
        return m;
    }

    bool matches(std::string_view text) const { return m_regex ? m_regex->search(text) : text == m_value; }

    // The class attribute matches by any of its words, or by its words joined by single blanks.
    bool matchesAttribute(std::string_view attrName, std::string_view attrValue) const {
        if (attrName != "class") {
            return matches(attrValue);
        }
        std::vector<std::string_view> words = html::splitWords(attrValue);
        std::string joined;
        for (std::string_view word : words) {
            if (matches(word)) {
                return true;
            }
            if (!joined.empty()) {
                joined += ' ';
            }
            joined.append(word);
        }
        return matches(joined);
    }

private:
    ValueMatcher() = default;
    std::string_view m_value;
    std::optional<Regex> m_regex;
};

// Depth-first, an element before its children; stops when visit returns false.
template <class Visit>
void walk(const GumboNode* top, Visit&& visit) {
    const GumboVector* topChildren = html::childrenOf(top);
    if (!topChildren) {
        return;
    }
    std::vector<std::pair<const GumboVector*, unsigned>> stack;
    stack.emplace_back(topChildren, 0);
    while (!stack.empty()) {
        auto& [children, index] = stack.back();
        if (index >= children->length) {
            stack.pop_back();
            continue;
        }
        auto* node = static_cast<const GumboNode*>(children->data[index++]);
        if (!visit(node)) {
            return;
        }
        if (const GumboVector* below = html::childrenOf(node); below && below->length > 0) {
            stack.emplace_back(below, 0);
        }
    }
}

bool attributeMatches(const GumboNode* node, std::string_view attrName, const ValueMatcher& matcher) {
    const GumboAttribute* attr = html::findAttribute(node, attrName);
    return attr && matcher.matchesAttribute(attrName, attr->value);
}

}  // namespace

Result<std::vector<HtmlNode>> selectTags(const std::shared_ptr<const HtmlDocument>& doc, int model,
                                         std::string_view name, std::string_view attrs,
                                         std::string_view value, int regular) {
    using Out = Result<std::vector<HtmlNode>>;
    if (model < 0 || model > 4) {
        model = 5;
    }
    std::vector<HtmlNode> found;
    if (!doc) {
        return found;
    }
    bool usesValue = model >= 2;
    auto matcher = ValueMatcher::make(value, usesValue && regular != 0);
    if (!matcher) {
        return Out::failure(matcher.error());
    }
    const ValueMatcher& m = *matcher;
    auto keep = [&](const GumboNode* node) {
        found.push_back(HtmlNode{doc, node});
        return true;
    };
    switch (model) {
        case 0:
            walk(doc->root(), [&](const GumboNode* n) { return !html::hasName(n, name) || keep(n); });
            break;
        case 1:
            walk(doc->root(), [&](const GumboNode* n) { return !html::findAttribute(n, attrs) || keep(n); });
            break;
        case 2:
            walk(doc->root(), [&](const GumboNode* n) { return !attributeMatches(n, attrs, m) || keep(n); });
            break;
        case 3:
            walk(doc->root(), [&](const GumboNode* n) {
                return !(html::hasName(n, name) && attributeMatches(n, attrs, m)) || keep(n);
            });
            break;
        case 4:
            walk(doc->root(), [&](const GumboNode* n) { return !attributeMatches(n, "href", m) || keep(n); });
            break;
        default:
            walk(doc->root(), [&](const GumboNode* n) {
                if (!html::isTextNode(n) || n->v.text.text[0] == '\0') {
                    return true;
                }
                return !m.matches(n->v.text.text) || keep(n);
            });
            break;
    }
    return found;
}

Result<std::vector<HtmlNode>> getTagsFromHTML(const std::string& html, int model, std::string_view name,
                                              std::string_view attrs, std::string_view value, int regular) {
    return selectTags(HtmlDocument::parse(html), model, name, attrs, value, regular);
}

std::optional<HtmlNode> firstTag(const std::shared_ptr<const HtmlDocument>& doc, std::string_view name,
                                 std::string_view attrs, std::string_view value) {
    if (!doc || (name.empty() && attrs.empty())) {
        return std::nullopt;
    }
    auto matcher = ValueMatcher::make(value, false);
    const ValueMatcher& m = *matcher;
    std::function<bool(const GumboNode*)> test;
    if (!name.empty() && !attrs.empty() && !value.empty()) {
        test = [&](const GumboNode* n) { return html::hasName(n, name) && attributeMatches(n, attrs, m); };
    } else if (!name.empty()) {
        test = [&](const GumboNode* n) { return html::hasName(n, name); };
    } else if (!value.empty()) {
        test = [&](const GumboNode* n) { return attributeMatches(n, attrs, m); };
    } else {
        test = [&](const GumboNode* n) { return html::findAttribute(n, attrs) != nullptr; };
    }
    const GumboNode* hit = nullptr;
    walk(doc->root(), [&](const GumboNode* n) {
        if (test(n)) {
            hit = n;
            return false;
        }
        return true;
    });
    if (!hit) {
        return std::nullopt;
    }
    return HtmlNode{doc, hit};
}

std::optional<HtmlNode> getFirstTagFromHTML(const std::string& html, std::string_view name,
                                            std::string_view attrs, std::string_view value) {
    if (name.empty() && attrs.empty()) {
        return std::nullopt;
    }
    return firstTag(HtmlDocument::parse(html), name, attrs, value);
}

std::string getDownSubtagContent(const HtmlNode& tag, std::string_view name, std::string_view attribute,
                                 int level) {
    const GumboNode* node = tag.node;
    while (node) {
        if (html::hasName(node, name)) {
            if (const GumboAttribute* attr = html::findAttribute(node, attribute)) {
                return attr->value;
            }
        }
        if (level < 0 || !html::isElementNode(node)) {
            return {};
        }
        const GumboVector& children = node->v.element.children;
        if (children.length == 0) {
            return {};
        }
        node = static_cast<const GumboNode*>(children.data[0]);
        --level;
    }
    return {};
}

std::string getUpSubtagContent(const HtmlNode& tag, std::string_view name, std::string_view attribute,
                               int level) {
    std::optional<HtmlNode> current = tag;
    while (current && current->node && level >= 0) {
        if (html::hasName(current->node, name)) {
            if (const GumboAttribute* attr = html::findAttribute(current->node, attribute)) {
                return attr->value;
            }
        }
        current = current->parent();
        --level;
    }
    return {};
}

std::optional<TagInfos> getTagInfos(std::string_view tag) {
    auto isAsciiLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (tag.size() < 2 || tag[0] != '<' || !isAsciiLetter(tag[1])) {
        return std::nullopt;  // text, a closing tag, a comment or a declaration
    }
    std::size_t end = 1;
    while (end < tag.size() && tag[end] != ' ' && tag[end] != '\t' && tag[end] != '\n' && tag[end] != '\r' &&
           tag[end] != '\f' && tag[end] != '/' && tag[end] != '>') {
        ++end;
    }
    TagInfos infos;
    for (std::size_t i = 1; i < end; ++i) {
        char c = tag[i];
        infos.name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    // Parsed under a neutral name: in a body context the parser would drop td, tr, head and the like,
    // and script or svg would change how the attributes are read.
    std::string probe = "<tomewick-probe";
    probe.append(tag.substr(end));
    auto doc = HtmlDocument::parseFragment(std::move(probe));
    const GumboVector* top = html::childrenOf(doc->root());
    if (!top || top->length == 0) {
        return std::nullopt;
    }
    auto* first = static_cast<const GumboNode*>(top->data[0]);
    if (!html::isElementNode(first)) {
        return std::nullopt;
    }
    const GumboVector& attributes = first->v.element.attributes;
    for (unsigned i = 0; i < attributes.length; ++i) {
        auto* attr = static_cast<const GumboAttribute*>(attributes.data[i]);
        infos.attrNames.emplace_back(attr->name);
        std::vector<std::string> values;
        if (infos.attrNames.back() == "class") {
            for (std::string_view word : html::splitWords(attr->value)) {
                values.emplace_back(word);
            }
        }
        if (values.empty()) {
            values.emplace_back(attr->value);
        }
        infos.attrValues.push_back(std::move(values));
    }
    return infos;
}

}  // namespace tomewick

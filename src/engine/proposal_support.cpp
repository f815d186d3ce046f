#include "engine/proposal_support.h"

#include <algorithm>
#include <string_view>

#include "engine/constants.h"
#include "engine/directory.h"
#include "engine/numerals.h"
#include "engine/regex.h"
#include "engine/url.h"
#include "engine/utf8.h"

namespace tomewick::proposal {

namespace {

const Regex& chapterTitlePattern() {
    // Compiled once; the pattern is the program's own and always compiles.
    static const Regex pattern = Regex::compile(std::string(STR_REGULAR_CHAPTER_TITLE) +
                                                "|^ *\\d+[ .、：:]|^(序|楔子|引子|尾声|番外|后记)")
                                     .value();
    return pattern;
}

}  // namespace

std::vector<const GumboNode*> elementsInOrder(const HtmlDocument& doc) {
    std::vector<const GumboNode*> out;
    std::vector<std::pair<const GumboVector*, unsigned>> stack;
    if (const GumboVector* top = html::childrenOf(doc.root())) {
        stack.emplace_back(top, 0);
    }
    while (!stack.empty()) {
        auto& [children, index] = stack.back();
        if (index >= children->length) {
            stack.pop_back();
            continue;
        }
        auto* node = static_cast<const GumboNode*>(children->data[index++]);
        if (!html::isElementNode(node)) {
            continue;
        }
        out.push_back(node);
        if (const GumboVector* below = html::childrenOf(node); below && below->length > 0) {
            stack.emplace_back(below, 0);
        }
    }
    return out;
}

bool textWithin(const GumboNode* node, std::size_t limit, std::string& out) {
    out.clear();
    std::vector<const GumboNode*> stack{node};
    while (!stack.empty()) {
        const GumboNode* top = stack.back();
        stack.pop_back();
        if (html::isTextNode(top)) {
            if (top->type != GUMBO_NODE_COMMENT) {
                out += top->v.text.text;
            }
        } else if (html::isElementNode(top) && !html::isHiddenTextElement(top)) {
            const GumboVector* children = html::childrenOf(top);
            for (unsigned i = children->length; i > 0; --i) {
                stack.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
            }
        }
        if (out.size() > limit) {
            out.resize(limit);
            return false;
        }
    }
    return true;
}

const GumboNode* parentElement(const GumboNode* node) {
    const GumboNode* parent = node ? node->parent : nullptr;
    return parent && html::isElementNode(parent) ? parent : nullptr;
}

std::string_view attributeOf(const GumboNode* node, std::string_view name) {
    const GumboAttribute* attr = html::findAttribute(node, name);
    return attr ? std::string_view(attr->value) : std::string_view();
}

std::size_t elementChildCount(const GumboNode* node, std::size_t limit) {
    std::size_t count = 0;
    if (const GumboVector* children = html::childrenOf(node)) {
        for (unsigned i = 0; i < children->length && count < limit; ++i) {
            count += html::isElementNode(static_cast<const GumboNode*>(children->data[i])) ? 1 : 0;
        }
    }
    return count;
}

const GumboNode* linkElementOf(const GumboNode* part) {
    auto usable = [](const GumboNode* link) {
        return link && !trimLink(attributeOf(link, "href")).empty() ? link : nullptr;
    };
    if (html::isElementNode(part) && html::findAttribute(part, "href") &&
        !trimLink(attributeOf(part, "href")).empty()) {
        return part;
    }
    // The first link on the first-child chain: the part and four generations below it.
    const GumboNode* down = nullptr;
    const GumboNode* node = part;
    for (int level = 3; node; --level) {
        if (html::hasName(node, "a") && html::findAttribute(node, "href")) {
            down = node;
            break;
        }
        const GumboVector* children = html::isElementNode(node) ? html::childrenOf(node) : nullptr;
        if (level < 0 || !children || children->length == 0) {
            break;
        }
        node = static_cast<const GumboNode*>(children->data[0]);
    }
    if (usable(down)) {
        return down;
    }
    // A link among the parent and the three ancestors above it.
    const GumboNode* up = part ? part->parent : nullptr;
    for (int level = 3; up && level >= 0; --level, up = up->parent) {
        if (html::hasName(up, "a") && html::findAttribute(up, "href")) {
            return usable(up);
        }
    }
    return nullptr;
}

std::string describeElement(const GumboNode* node) {
    std::string buffer;
    std::string out(html::elementName(node, buffer));
    if (std::string_view id = attributeOf(node, "id"); !id.empty()) {
        return out + "#" + std::string(id);
    }
    for (std::string_view word : html::splitWords(attributeOf(node, "class"))) {
        out += "." + std::string(word);
    }
    return out;
}

bool isStableName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        if (isAsciiDigit(c)) {
            return false;
        }
    }
    return true;
}

bool looksLikeChapterTitle(std::string_view text) {
    return chapterTitlePattern().search(text);
}

long long chapterNumberOf(std::string_view text) {
    const std::size_t mark = text.find("第");
    if (mark != std::string_view::npos && mark <= 12) {
        std::string_view rest = text.substr(mark + std::string_view("第").size());
        while (!rest.empty() && rest.front() == ' ') {
            rest.remove_prefix(1);
        }
        std::size_t end = 0;
        while (end < rest.size() && isAsciiDigit(rest[end])) {
            ++end;
        }
        if (end > 0 && end < 12) {
            return std::stoll(std::string(rest.substr(0, end)));
        }
        // Chinese numerals up to the unit (章, 回, 节 …).
        for (std::string_view unit : {"章", "回", "节", "節", "集", "卷", "部", "篇"}) {
            const std::size_t at = rest.find(unit);
            if (at != std::string_view::npos && at > 0 && at <= 30) {
                if (auto number = chineseToNumber(rest.substr(0, at))) {
                    return static_cast<long long>(*number);
                }
            }
        }
        return -1;
    }
    std::size_t end = 0;
    while (end < text.size() && isAsciiDigit(text[end])) {
        ++end;
    }
    return end > 0 && end < 12 ? std::stoll(std::string(text.substr(0, end))) : -1;
}

std::string escapeForRegex(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (std::string_view("\\.^$*+?()[]{}|").find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string cleanText(std::string_view text) {
    std::string joined;
    for (char c : text) {
        if (c != '\n' && c != '\r') {
            joined += c;
        }
    }
    return trimName(joined);
}

std::string numberText(std::size_t n) {
    return std::to_string(n);
}

std::size_t visibleLength(std::string_view text) {
    std::size_t n = 0, i = 0;
    while (i < text.size()) {
        const char32_t c = nextCodePoint(text, i);
        n += c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == 0xA0 || c == 0x3000 ? 0 : 1;
    }
    return n;
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNextPageText(std::string_view text) {
    if (text.size() > 30) {
        return false;
    }
    for (std::string_view word : {"下一页", "下一頁", "下页", "下頁"}) {
        if (text.find(word) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

bool isLastPageText(std::string_view text) {
    if (text.size() > 30) {
        return false;
    }
    for (std::string_view word : {"尾页", "尾頁", "末页", "末頁", "最后一页", "最後一頁"}) {
        if (text.find(word) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

int pageNumberText(std::string_view text) {
    auto strip = [&](std::string_view prefix, std::string_view suffix) {
        if (text.starts_with(prefix) && text.ends_with(suffix) &&
            text.size() > prefix.size() + suffix.size()) {
            text = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
        }
    };
    strip("[", "]");
    strip("第", "页");
    strip("第", "頁");
    if (text.empty() || text.size() > 4 || !std::ranges::all_of(text, isAsciiDigit)) {
        return -1;
    }
    return std::stoi(std::string(text));
}

}  // namespace tomewick::proposal

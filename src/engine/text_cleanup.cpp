#include "engine/text_cleanup.h"

#include <functional>

#include <cmath>
#include <vector>

#include "engine/ascii.h"
#include "engine/constants.h"
#include "engine/regex.h"
#include "engine/utf8.h"

namespace tomewick {

namespace {

const std::vector<Regex>& lineBreakTagPatterns() {
    static const std::vector<Regex> patterns = [] {
        std::vector<Regex> list;
        for (std::string_view tag : STRS_HTML_TAGS_ENTER) {
            std::string pattern = "<";
            pattern.append(tag);
            pattern += "[^>]*>";
            list.push_back(Regex::compile(pattern, Regex::IgnoreCase).value());
        }
        return list;
    }();
    return patterns;
}

// Mirrors the line-break tag list for names as the tree writes them: a start tag "<br…" and the
// end tags "</h1…", "</p…" (p, pre, …), "</br…", "</tr…", "</li…", "</ul…", "</div…", "</span…".
bool startTagBreaks(std::string_view name) {
    return startsWithNoCase(name, "br");
}

bool endTagBreaks(std::string_view name) {
    if (name.size() >= 2 && (name[0] == 'h' || name[0] == 'H') && name[1] >= '0' && name[1] <= '9') {
        return true;
    }
    for (std::string_view prefix : {"p"sv, "br"sv, "tr"sv, "li"sv, "ul"sv, "div"sv, "span"sv}) {
        if (startsWithNoCase(name, prefix)) {
            return true;
        }
    }
    return false;
}

bool writtenWithoutEndTag(const GumboNode* node) {
    return node->v.element.children.length == 0 && html::isVoidElement(node->v.element.tag);
}

bool dropsLeadingLineEnd(const GumboNode* node) {
    GumboTag tag = node->v.element.tag;
    return tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_TEXTAREA;
}

// Walks with a stack of its own: pages nest elements tens of thousands deep (unclosed tags), deeper
// than a thread's stack would take by recursion.
struct TextWalker {
    std::string& out;
    bool breaks;
    std::string nameBuffer;
    // The line an image stands as; none: images leave no text.
    const std::function<std::string(const GumboNode*)>* image = nullptr;

    struct Frame {
        const GumboNode* node;
        unsigned next;  // index of the next child to visit
        bool pre;       // the first child follows a start tag that ate a line end
        bool endBreak;  // a line end after the last child
    };
    std::vector<Frame> stack;

    void visit(const GumboNode* node, bool firstInPre) {
        enter(node, firstInPre);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const GumboVector* children = html::childrenOf(frame.node);
            if (frame.next >= children->length) {
                bool endBreak = frame.endBreak;
                stack.pop_back();
                if (endBreak) {
                    out += '\n';
                }
                continue;
            }
            unsigned i = frame.next++;
            bool pre = frame.pre && i == 0;
            enter(static_cast<const GumboNode*>(children->data[i]), pre);  // may move `frame`
        }
    }

    void enter(const GumboNode* node, bool firstInPre) {
        if (node->type == GUMBO_NODE_COMMENT) {
            return;
        }
        if (html::isTextNode(node)) {
            out += node->v.text.text;
            return;
        }
        if (node->type == GUMBO_NODE_DOCUMENT) {
            stack.push_back({node, 0, false, false});
            return;
        }
        bool endBreak = false;
        if (breaks) {
            std::string_view name = html::elementName(node, nameBuffer);
            // Right after <pre> the parser eats a line end, so a leading <br/> there gives none.
            if (startTagBreaks(name) && !firstInPre) {
                out += '\n';
            }
            endBreak = !writtenWithoutEndTag(node) && endTagBreaks(name);
        }
        if (image != nullptr && html::hasName(node, "img")) {
            if (std::string line = (*image)(node); !line.empty()) {
                out += '\n' + line + '\n';
            }
            return;
        }
        if (html::isHiddenTextElement(node)) {
            if (endBreak) {
                out += '\n';
            }
            return;
        }
        stack.push_back({node, 0, breaks && dropsLeadingLineEnd(node), endBreak});
    }
};

// Python's str.isspace() over code points.
bool isWhitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool isBlankLine(std::string_view line) {
    for (std::size_t i = 0; i < line.size();) {
        if (!isWhitespace(nextCodePoint(line, i))) {
            return false;
        }
    }
    return true;
}

// Python's str.splitlines(): every Unicode line boundary, no empty entry after a final one.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        std::size_t at = i;
        char32_t c = nextCodePoint(text, i);
        bool boundary = c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D ||
                        c == 0x1E || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (!boundary) {
            continue;
        }
        lines.push_back(text.substr(start, at - start));
        if (c == '\r' && i < text.size() && text[i] == '\n') {
            ++i;
        }
        start = i;
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

std::string replaceByPattern(std::string_view text, std::string_view pattern, std::string_view replacement) {
    auto re = Regex::compile(pattern, Regex::MultiLine);
    return re ? re->replaceAll(text, replacement) : std::string(text);
}

std::string prefixLines(std::string_view text, std::string_view prefix) {
    std::string out(prefix);
    for (char c : text) {
        out += c;
        if (c == '\n') {
            out.append(prefix);
        }
    }
    return out;
}

}  // namespace

std::string deleteHtmlTag(std::string_view html) {
    std::string text(html);
    for (const Regex& re : lineBreakTagPatterns()) {
        text = re.replaceAll(text, "\n");
    }
    auto doc = HtmlDocument::parseFragment(std::move(text));
    std::string out;
    TextWalker walker{out, false, {}, {}};
    if (const GumboVector* top = html::childrenOf(doc->root())) {
        for (unsigned i = 0; i < top->length; ++i) {
            walker.visit(static_cast<const GumboNode*>(top->data[i]), false);
        }
    }
    return out;
}

std::string nodeTextWithBreaks(const HtmlNode& node) {
    std::string out;
    if (node.node) {
        TextWalker walker{out, true, {}, {}};
        walker.visit(node.node, false);
    }
    return out;
}

std::string nodeTextWithImages(const HtmlNode& node,
                               const std::function<std::string(const GumboNode*)>& image) {
    std::string out;
    if (node.node) {
        TextWalker walker{out, true, {}, &image, {}};
        walker.visit(node.node, false);
    }
    return out;
}

std::string textTrimTool(std::string_view text, int op) {
    switch (op) {
        case 1:
            return replaceByPattern(text, "^\\s*$\\n", "");
        case 2:
            return replaceByPattern(text, "^[ \\u3000\\t]+", "");
        case 3:
            return replaceByPattern(text, "^[ \\u3000\\s]+", "");
        case 4:
            return prefixLines(text, "    ");
        case 5:
        case 6: {
            std::string base = op == 6 ? prefixLines(text, "    ") : std::string(text);
            std::string out;
            out.reserve(base.size() + base.size() / 16);
            for (char c : base) {
                out += c;
                if (c == '\n') {
                    out += '\n';
                }
            }
            return out;
        }
        default:
            return std::string(text);
    }
}

std::string deleteBothEndsLine(std::string_view text, int ahead, int behind) {
    std::vector<std::string_view> lines = splitLines(text);
    if (static_cast<long long>(lines.size()) <= static_cast<long long>(ahead) + behind) {
        return {};
    }
    std::vector<bool> removed(lines.size(), false);
    int toRemove = ahead;
    for (std::size_t i = 0; i < lines.size() && toRemove > 0; ++i) {
        if (!isBlankLine(lines[i])) {
            removed[i] = true;
            --toRemove;
        }
    }
    toRemove = behind;
    for (std::size_t i = lines.size(); i-- > 0 && toRemove > 0;) {
        if (!removed[i] && !isBlankLine(lines[i])) {
            removed[i] = true;
            --toRemove;
        }
    }
    std::string out;
    out.reserve(text.size());
    bool first = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (removed[i]) {
            continue;
        }
        if (!first) {
            out += '\n';
        }
        out.append(lines[i]);
        first = false;
    }
    return out;
}

std::string cleanTextAdvertisement(std::string_view text, std::string_view expression1,
                                   std::string_view expression2, int regular) {
    std::string out(text);
    for (std::string_view expression : {expression1, expression2}) {
        if (expression.empty()) {
            continue;
        }
        if (regular) {
            auto re = Regex::compile(expression, Regex::IgnoreCase | Regex::MultiLine);
            if (re) {  // a bad expression is skipped without a message
                out = re->replaceAll(out);
            }
            continue;
        }
        std::string cleaned;
        std::size_t from = 0;
        for (std::size_t at; (at = out.find(expression, from)) != std::string::npos;
             from = at + expression.size()) {
            cleaned.append(out, from, at - from);
        }
        if (from > 0) {
            cleaned.append(out, from);
            out = std::move(cleaned);
        }
    }
    return out;
}

std::string getHandleText(std::string_view text, int op, int ahead, int behind, std::string_view expression1,
                          std::string_view expression2, int regular) {
    std::string trimmed = textTrimTool(text, op);
    std::string cut = deleteBothEndsLine(trimmed, ahead, behind);
    return cleanTextAdvertisement(cut, expression1, expression2, regular);
}

std::string interceptText(std::string_view text, int count, int model, double ratio,
                          std::string_view spacer) {
    std::size_t length = countCodePoints(text);
    if (count >= 0 && length <= static_cast<std::size_t>(count)) {
        return std::string(text);
    }
    auto clampCount = [&](double n) {
        if (!(n > 0)) {
            return std::size_t{0};
        }
        return std::min(length, static_cast<std::size_t>(std::floor(n)));
    };
    auto head = [&](std::size_t n) { return std::string(text.substr(0, offsetOfCodePoint(text, n))); };
    auto tail = [&](std::size_t n) { return std::string(text.substr(offsetOfCodePoint(text, length - n))); };
    std::string out;
    if (model == 0) {
        out = head(clampCount(count * ratio));
        out.append(spacer);
    } else if (model == 1) {
        out = std::string(spacer);
        out += tail(clampCount(count * ratio));
    } else {
        std::size_t half = clampCount(count * ratio / 2);
        out = head(half);
        out.append(spacer);
        out += tail(half);
    }
    return out;
}

}  // namespace tomewick

#include "engine/html_tree.h"

#include <cstring>

#include "engine/ascii.h"
#include "engine/markup_bounds.h"
#include "engine/xml_text.h"

namespace tomewick {

namespace {

GumboOptions parserOptions(bool fragment) {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;  // parse errors are of no use here; recording them costs time
    if (fragment) {
        options.fragment_context = GUMBO_TAG_BODY;
        options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    }
    return options;
}

GumboStringPiece unknownTagName(const GumboNode* node) {
    GumboStringPiece piece = node->v.element.original_tag;
    // Gumbo counts an ignored "</>" before a start tag into that tag's text ("</><f>"), which would
    // name the element "><f": the name is read from the start tag itself, a "<" and a letter.
    for (std::size_t i = 0; i + 1 < piece.length; ++i) {
        const char next = piece.data[i + 1];
        if (piece.data[i] == '<' && ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'))) {
            piece.data += i;
            piece.length -= i;
            break;
        }
    }
    if (piece.length > 0) {
        gumbo_tag_from_original_text(&piece);
    }
    return piece;
}

// Elements whose text content the parser takes literally, so it is written back unescaped.
bool isRawTextElement(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_XMP:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_PLAINTEXT:
            return true;
        default:
            return false;
    }
}

// With a stack of its own, not recursion: unclosed tags nest deeper than a thread's stack allows.
void appendText(std::string& out, const GumboNode* top) {
    std::vector<std::pair<const GumboNode*, unsigned>> stack;  // node, next child
    auto enter = [&](const GumboNode* node) {
        if (node->type == GUMBO_NODE_COMMENT) {
            return;
        }
        if (html::isTextNode(node)) {
            out += node->v.text.text;
            return;
        }
        if (html::isElementNode(node) && html::isHiddenTextElement(node)) {
            return;
        }
        if (html::childrenOf(node)) {
            stack.emplace_back(node, 0);
        }
    };
    enter(top);
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        const GumboVector* children = html::childrenOf(node);
        if (next >= children->length) {
            stack.pop_back();
            continue;
        }
        enter(static_cast<const GumboNode*>(children->data[next++]));
    }
}

// Writes a node that has no content to walk, or the start of one that has; true for the latter.
bool writeStart(std::string& out, const GumboNode* node, bool rawText) {
    switch (node->type) {
        case GUMBO_NODE_DOCUMENT:
            return true;
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
            if (rawText) {
                out += node->v.text.text;
            } else {
                appendXmlEscaped(out, node->v.text.text, false);
            }
            return false;
        case GUMBO_NODE_CDATA:
            out += "<![CDATA[";
            out += node->v.text.text;
            out += "]]>";
            return false;
        case GUMBO_NODE_COMMENT:
            out += "<!--";
            out += node->v.text.text;
            out += "-->";
            return false;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            break;
    }
    const GumboElement& element = node->v.element;
    std::string buffer;
    std::string_view name = html::elementName(node, buffer);
    out += '<';
    out += name;
    for (unsigned i = 0; i < element.attributes.length; ++i) {
        auto* attr = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        out += ' ';
        out += attr->name;
        out += "=\"";
        appendXmlEscaped(out, attr->value, true);
        out += '"';
    }
    if (html::isVoidElement(element.tag) && element.children.length == 0) {
        out += "/>";
        return false;
    }
    out += '>';
    const GumboVector& children = element.children;
    if ((element.tag == GUMBO_TAG_PRE || element.tag == GUMBO_TAG_TEXTAREA ||
         element.tag == GUMBO_TAG_LISTING) &&
        children.length > 0) {
        // The parser drops one line end right after these start tags; write one more to keep the text.
        auto* first = static_cast<const GumboNode*>(children.data[0]);
        if (html::isTextNode(first) && first->type != GUMBO_NODE_COMMENT && first->v.text.text[0] == '\n') {
            out += '\n';
        }
    }
    return true;
}

void writeEnd(std::string& out, const GumboNode* node) {
    if (!html::isElementNode(node)) {
        return;
    }
    std::string buffer;
    out += "</";
    out += html::elementName(node, buffer);
    out += '>';
}

// With a stack of its own, not recursion: unclosed tags nest deeper than a thread's stack allows.
void serialize(std::string& out, const GumboNode* top, bool rawText) {
    struct Frame {
        const GumboNode* node;
        unsigned next;  // index of the next child to write
        bool raw;       // the children are raw text
    };
    auto rawChildren = [](const GumboNode* node) {
        return html::isElementNode(node) && isRawTextElement(node->v.element.tag);
    };
    std::vector<Frame> stack;
    if (writeStart(out, top, rawText)) {
        stack.push_back({top, 0, rawChildren(top)});
    }
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const GumboVector* children = html::childrenOf(frame.node);
        if (frame.next >= children->length) {
            const GumboNode* done = frame.node;
            stack.pop_back();
            writeEnd(out, done);
            continue;
        }
        auto* child = static_cast<const GumboNode*>(children->data[frame.next++]);
        if (writeStart(out, child, frame.raw)) {  // may move `frame`
            stack.push_back({child, 0, rawChildren(child)});
        }
    }
}

}  // namespace

HtmlDocument::HtmlDocument(std::string html, bool fragment) : m_html(boundMarkup(std::move(html))) {
    GumboOptions options = parserOptions(fragment);
    m_output = gumbo_parse_with_options(&options, m_html.data(), m_html.size());
    m_root = fragment ? m_output->root : m_output->document;
}

HtmlDocument::~HtmlDocument() {
    gumbo_destroy_output(&kGumboDefaultOptions, m_output);
}

std::shared_ptr<const HtmlDocument> HtmlDocument::parse(std::string html) {
    return std::shared_ptr<const HtmlDocument>(new HtmlDocument(std::move(html), false));
}

std::shared_ptr<const HtmlDocument> HtmlDocument::parseFragment(std::string html) {
    return std::shared_ptr<const HtmlDocument>(new HtmlDocument(std::move(html), true));
}

namespace html {

bool isVoidElement(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_AREA:
        case GUMBO_TAG_BASE:
        case GUMBO_TAG_BASEFONT:
        case GUMBO_TAG_BGSOUND:
        case GUMBO_TAG_BR:
        case GUMBO_TAG_COL:
        case GUMBO_TAG_EMBED:
        case GUMBO_TAG_FRAME:
        case GUMBO_TAG_HR:
        case GUMBO_TAG_IMG:
        case GUMBO_TAG_INPUT:
        case GUMBO_TAG_KEYGEN:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_META:
        case GUMBO_TAG_PARAM:
        case GUMBO_TAG_SOURCE:
        case GUMBO_TAG_TRACK:
        case GUMBO_TAG_WBR:
            return true;
        default:
            return false;
    }
}

bool isElementNode(const GumboNode* node) {
    return node && (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE);
}

bool isTextNode(const GumboNode* node) {
    return node && (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
                    node->type == GUMBO_NODE_CDATA || node->type == GUMBO_NODE_COMMENT);
}

const GumboVector* childrenOf(const GumboNode* node) {
    if (!node) {
        return nullptr;
    }
    if (node->type == GUMBO_NODE_DOCUMENT) {
        return &node->v.document.children;
    }
    if (isElementNode(node)) {
        return &node->v.element.children;
    }
    return nullptr;
}

std::string_view elementName(const GumboNode* node, std::string& buffer) {
    if (!isElementNode(node)) {
        return {};
    }
    GumboTag tag = node->v.element.tag;
    if (tag != GUMBO_TAG_UNKNOWN) {
        return gumbo_normalized_tagname(tag);
    }
    GumboStringPiece piece = unknownTagName(node);
    buffer.resize(piece.length);
    for (std::size_t i = 0; i < piece.length; ++i) {
        buffer[i] = lowerAscii(piece.data[i]);
    }
    return buffer;
}

bool hasName(const GumboNode* node, std::string_view name) {
    if (!isElementNode(node) || name.empty()) {
        return false;
    }
    GumboTag tag = node->v.element.tag;
    if (tag != GUMBO_TAG_UNKNOWN) {
        return name == gumbo_normalized_tagname(tag);
    }
    GumboStringPiece piece = unknownTagName(node);
    if (piece.length != name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < piece.length; ++i) {
        if (lowerAscii(piece.data[i]) != name[i]) {
            return false;
        }
    }
    return true;
}

const GumboAttribute* findAttribute(const GumboNode* node, std::string_view name) {
    if (!isElementNode(node)) {
        return nullptr;
    }
    const GumboVector& attributes = node->v.element.attributes;
    for (unsigned i = 0; i < attributes.length; ++i) {
        auto* attr = static_cast<const GumboAttribute*>(attributes.data[i]);
        if (name == attr->name) {  // gumbo_get_attribute ignores case; rules must not
            return attr;
        }
    }
    return nullptr;
}

bool isHiddenTextElement(const GumboNode* node) {
    GumboTag tag = node->v.element.tag;
    return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE;
}

std::vector<std::string_view> splitWords(std::string_view value) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (i < value.size()) {
        while (i < value.size() && isSpace(value[i])) {
            ++i;
        }
        std::size_t start = i;
        while (i < value.size() && !isSpace(value[i])) {
            ++i;
        }
        if (i > start) {
            words.push_back(value.substr(start, i - start));
        }
    }
    return words;
}

}  // namespace html

bool HtmlNode::isElement() const {
    return html::isElementNode(node);
}

bool HtmlNode::isText() const {
    return html::isTextNode(node);
}

bool HtmlNode::isComment() const {
    return node && node->type == GUMBO_NODE_COMMENT;
}

std::string HtmlNode::name() const {
    std::string buffer;
    return std::string(html::elementName(node, buffer));
}

std::optional<std::string> HtmlNode::attribute(std::string_view name) const {
    if (const GumboAttribute* attr = html::findAttribute(node, name)) {
        return std::string(attr->value);
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> HtmlNode::attributes() const {
    std::vector<std::pair<std::string, std::string>> result;
    if (!isElement()) {
        return result;
    }
    const GumboVector& attributes = node->v.element.attributes;
    for (unsigned i = 0; i < attributes.length; ++i) {
        auto* attr = static_cast<const GumboAttribute*>(attributes.data[i]);
        result.emplace_back(attr->name, attr->value);
    }
    return result;
}

std::string HtmlNode::text() const {
    std::string out;
    if (!node) {
        return out;
    }
    if (html::isTextNode(node)) {
        return node->v.text.text;
    }
    appendText(out, node);
    return out;
}

std::string HtmlNode::outerHtml() const {
    std::string out;
    if (node) {
        bool raw = node->parent && html::isElementNode(node->parent) &&
                   isRawTextElement(node->parent->v.element.tag);
        serialize(out, node, raw);
    }
    return out;
}

std::optional<HtmlNode> HtmlNode::parent() const {
    if (!node || !doc || node == doc->root()) {
        return std::nullopt;
    }
    const GumboNode* up = node->parent;
    if (!up || up == doc->root() || up->type == GUMBO_NODE_DOCUMENT) {
        return std::nullopt;
    }
    return HtmlNode{doc, up};
}

std::vector<HtmlNode> HtmlNode::children() const {
    std::vector<HtmlNode> result;
    if (const GumboVector* children = html::childrenOf(node)) {
        result.reserve(children->length);
        for (unsigned i = 0; i < children->length; ++i) {
            result.push_back(HtmlNode{doc, static_cast<const GumboNode*>(children->data[i])});
        }
    }
    return result;
}

std::optional<HtmlNode> HtmlNode::firstChild() const {
    const GumboVector* children = html::childrenOf(node);
    if (!children || children->length == 0) {
        return std::nullopt;
    }
    return HtmlNode{doc, static_cast<const GumboNode*>(children->data[0])};
}

}  // namespace tomewick

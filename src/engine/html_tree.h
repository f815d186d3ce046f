#pragma once

// Gumbo parse trees with shared ownership, and the few node operations the engine needs.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gumbo.h>

namespace tomewick {

class HtmlDocument {
public:
    // A whole page.
    static std::shared_ptr<const HtmlDocument> parse(std::string html);
    // A piece of HTML as if it stood inside <body>; leading text and whitespace are kept.
    static std::shared_ptr<const HtmlDocument> parseFragment(std::string html);

    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // The node whose children are the top level: the document node, or for a fragment the
    // element that stands in for its context.
    const GumboNode* root() const { return m_root; }
    // The HTML the tree was parsed from.
    const std::string& source() const { return m_html; }

private:
    HtmlDocument(std::string html, bool fragment);
    std::string m_html;  // Gumbo's original-text pieces point into it
    GumboOutput* m_output = nullptr;
    const GumboNode* m_root = nullptr;
};

struct HtmlNode {
    std::shared_ptr<const HtmlDocument> doc;  // keeps the tree alive
    const GumboNode* node = nullptr;

    bool isElement() const;
    // Text, whitespace, CDATA and comment nodes.
    bool isText() const;
    bool isComment() const;
    // Lower-case element name; "" for text nodes.
    std::string name() const;
    // Exact (case-sensitive) attribute name; the value with character references decoded.
    std::optional<std::string> attribute(std::string_view name) const;
    std::vector<std::pair<std::string, std::string>> attributes() const;
    // For an element, its descendant text in document order, without comments and without the
    // content of script and style; for a text node, its own text.
    std::string text() const;
    // The node written back as HTML: attributes kept, text escaped again, void elements as <br/>.
    std::string outerHtml() const;

    // No parent above the top level of the document.
    std::optional<HtmlNode> parent() const;
    std::vector<HtmlNode> children() const;
    std::optional<HtmlNode> firstChild() const;
};

// Helpers on bare Gumbo nodes for the tree walks of the engine (no copies per node).
namespace html {

bool isElementNode(const GumboNode* node);
bool isTextNode(const GumboNode* node);
// Elements written as one self-closing tag, never with an end tag (br, img …).
bool isVoidElement(GumboTag tag);
const GumboVector* childrenOf(const GumboNode* node);
// Name of an element, lower case; `buffer` holds it when Gumbo does not know the tag.
std::string_view elementName(const GumboNode* node, std::string& buffer);
// True when the element's name is exactly `name` (names are compared as typed).
bool hasName(const GumboNode* node, std::string_view name);
// Exact attribute lookup; nullptr when missing.
const GumboAttribute* findAttribute(const GumboNode* node, std::string_view name);
// Whether the text of this element is never shown as text (script, style).
bool isHiddenTextElement(const GumboNode* node);
// HTML whitespace-separated words (the class attribute).
std::vector<std::string_view> splitWords(std::string_view value);

}  // namespace html

}  // namespace tomewick

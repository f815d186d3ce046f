#include "engine/markup_bounds.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <gumbo.h>

#include "engine/ascii.h"

namespace tomewick {

namespace {

// Gumbo's allocations per part of the tree, in glibc chunks (measured; see parseTreeEstimate).
constexpr std::size_t kBytesPerElement = 256;
constexpr std::size_t kBytesPerAttribute = 224;
constexpr std::size_t kBytesPerText = 208;
constexpr std::size_t kBytesPerByte = 3;  // text and values copied into buffers that grow by doubling
constexpr std::size_t kParserBytes = std::size_t{64} * 1024;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

GumboTag tagOf(std::string_view name) {
    char buffer[16];
    if (name.size() > sizeof buffer) {
        return GUMBO_TAG_UNKNOWN;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        buffer[i] = lowerAscii(name[i]);
    }
    return gumbo_tagn_enum(buffer, static_cast<unsigned>(name.size()));
}

using TagSet = std::array<bool, GUMBO_TAG_LAST + 1>;

TagSet tagSet(std::initializer_list<GumboTag> tags) {
    TagSet set{};
    for (GumboTag tag : tags) {
        set[tag] = true;
    }
    return set;
}

const TagSet kVoid =
    tagSet({GUMBO_TAG_AREA, GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_BR,
            GUMBO_TAG_COL, GUMBO_TAG_EMBED, GUMBO_TAG_FRAME, GUMBO_TAG_HR, GUMBO_TAG_IMG, GUMBO_TAG_IMAGE,
            GUMBO_TAG_INPUT, GUMBO_TAG_KEYGEN, GUMBO_TAG_LINK, GUMBO_TAG_META, GUMBO_TAG_PARAM,
            GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK, GUMBO_TAG_WBR});
// Never pushed: merged into the elements the parser makes itself.
const TagSet kMerged = tagSet({GUMBO_TAG_HTML, GUMBO_TAG_HEAD, GUMBO_TAG_BODY, GUMBO_TAG_FRAMESET});
// Their content is text up to their own end tag.
const TagSet kRawText = tagSet({GUMBO_TAG_SCRIPT, GUMBO_TAG_STYLE, GUMBO_TAG_XMP, GUMBO_TAG_IFRAME,
                                GUMBO_TAG_NOEMBED, GUMBO_TAG_NOFRAMES, GUMBO_TAG_TEXTAREA, GUMBO_TAG_TITLE});
const TagSet kFormatting = tagSet({GUMBO_TAG_A, GUMBO_TAG_B, GUMBO_TAG_BIG, GUMBO_TAG_CODE, GUMBO_TAG_EM,
                                   GUMBO_TAG_FONT, GUMBO_TAG_I, GUMBO_TAG_NOBR, GUMBO_TAG_S, GUMBO_TAG_SMALL,
                                   GUMBO_TAG_STRIKE, GUMBO_TAG_STRONG, GUMBO_TAG_TT, GUMBO_TAG_U});
const TagSet kHeadings =
    tagSet({GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6});
// Start tags that close an open p (li, dd and dt first close their own kind).
const TagSet kClosesP = tagSet(
    {GUMBO_TAG_ADDRESS,    GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE,  GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_CENTER,
     GUMBO_TAG_DETAILS,    GUMBO_TAG_DIR,     GUMBO_TAG_DIV,    GUMBO_TAG_DL,         GUMBO_TAG_FIELDSET,
     GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE,  GUMBO_TAG_FOOTER, GUMBO_TAG_HEADER,     GUMBO_TAG_HGROUP,
     GUMBO_TAG_MAIN,       GUMBO_TAG_MENU,    GUMBO_TAG_NAV,    GUMBO_TAG_OL,         GUMBO_TAG_P,
     GUMBO_TAG_SECTION,    GUMBO_TAG_SUMMARY, GUMBO_TAG_UL,     GUMBO_TAG_H1,         GUMBO_TAG_H2,
     GUMBO_TAG_H3,         GUMBO_TAG_H4,      GUMBO_TAG_H5,     GUMBO_TAG_H6,         GUMBO_TAG_PRE,
     GUMBO_TAG_LISTING,    GUMBO_TAG_LI,      GUMBO_TAG_DD,     GUMBO_TAG_DT});
// Start tags before which the parser does not re-open the formatting elements left open.
const TagSet kNoReopen = [] {
    TagSet set = kClosesP;
    for (GumboTag tag :
         {GUMBO_TAG_FORM,     GUMBO_TAG_TABLE,    GUMBO_TAG_HR,       GUMBO_TAG_TEXTAREA, GUMBO_TAG_CAPTION,
          GUMBO_TAG_COLGROUP, GUMBO_TAG_COL,      GUMBO_TAG_TBODY,    GUMBO_TAG_THEAD,    GUMBO_TAG_TFOOT,
          GUMBO_TAG_TR,       GUMBO_TAG_TD,       GUMBO_TAG_TH,       GUMBO_TAG_IFRAME,   GUMBO_TAG_NOEMBED,
          GUMBO_TAG_PARAM,    GUMBO_TAG_SOURCE,   GUMBO_TAG_TRACK,    GUMBO_TAG_SCRIPT,   GUMBO_TAG_STYLE,
          GUMBO_TAG_TITLE,    GUMBO_TAG_BASE,     GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND,  GUMBO_TAG_LINK,
          GUMBO_TAG_META,     GUMBO_TAG_NOFRAMES, GUMBO_TAG_TEMPLATE, GUMBO_TAG_HTML,     GUMBO_TAG_HEAD,
          GUMBO_TAG_BODY,     GUMBO_TAG_FRAMESET, GUMBO_TAG_FRAME}) {
        set[tag] = true;
    }
    return set;
}();
// The parser's "special" elements: an end tag of another element does not close past them.
const TagSet kSpecial = [] {
    TagSet set = kClosesP;
    for (GumboTag tag :
         {GUMBO_TAG_APPLET,    GUMBO_TAG_AREA,     GUMBO_TAG_BASE,     GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND,
          GUMBO_TAG_BODY,      GUMBO_TAG_BR,       GUMBO_TAG_BUTTON,   GUMBO_TAG_CAPTION,  GUMBO_TAG_COL,
          GUMBO_TAG_COLGROUP,  GUMBO_TAG_EMBED,    GUMBO_TAG_FORM,     GUMBO_TAG_FRAME,    GUMBO_TAG_FRAMESET,
          GUMBO_TAG_HEAD,      GUMBO_TAG_HR,       GUMBO_TAG_HTML,     GUMBO_TAG_IFRAME,   GUMBO_TAG_IMG,
          GUMBO_TAG_INPUT,     GUMBO_TAG_KEYGEN,   GUMBO_TAG_LINK,     GUMBO_TAG_MARQUEE,  GUMBO_TAG_META,
          GUMBO_TAG_NOEMBED,   GUMBO_TAG_NOFRAMES, GUMBO_TAG_NOSCRIPT, GUMBO_TAG_OBJECT,   GUMBO_TAG_PARAM,
          GUMBO_TAG_PLAINTEXT, GUMBO_TAG_SCRIPT,   GUMBO_TAG_SELECT,   GUMBO_TAG_SOURCE,   GUMBO_TAG_STYLE,
          GUMBO_TAG_TABLE,     GUMBO_TAG_TBODY,    GUMBO_TAG_TD,       GUMBO_TAG_TEMPLATE, GUMBO_TAG_TEXTAREA,
          GUMBO_TAG_TFOOT,     GUMBO_TAG_TH,       GUMBO_TAG_THEAD,    GUMBO_TAG_TITLE,    GUMBO_TAG_TR,
          GUMBO_TAG_TRACK,     GUMBO_TAG_WBR,      GUMBO_TAG_XMP}) {
        set[tag] = true;
    }
    return set;
}();
// Where looking for an element "in scope" stops.
const TagSet kScopeEdge = tagSet(
    {GUMBO_TAG_APPLET, GUMBO_TAG_CAPTION, GUMBO_TAG_HTML, GUMBO_TAG_TABLE, GUMBO_TAG_TD, GUMBO_TAG_TH,
     GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TEMPLATE, GUMBO_TAG_MI, GUMBO_TAG_MO, GUMBO_TAG_MN,
     GUMBO_TAG_MS, GUMBO_TAG_MTEXT, GUMBO_TAG_ANNOTATION_XML, GUMBO_TAG_FOREIGNOBJECT, GUMBO_TAG_DESC});
const TagSet kTableScopeEdge = tagSet({GUMBO_TAG_HTML, GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE});
// Elements whose end clears the formatting elements left open inside them.
const TagSet kMarker = tagSet({GUMBO_TAG_APPLET, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TD,
                               GUMBO_TAG_TH, GUMBO_TAG_CAPTION, GUMBO_TAG_TEMPLATE});
const TagSet kTableParts = tagSet({GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT});

enum class Scope { Default, Button, ListItem, Table };

struct Element {
    GumboTag tag = GUMBO_TAG_UNKNOWN;
    std::string_view name;   // as written
    std::string_view attrs;  // as written, for telling formatting elements apart
    bool foreign = false;    // inside svg or math
    std::size_t attributes = 0;
    std::size_t openMark = 0;  // markers: formatting elements left open before this one
};

struct StartTag {
    std::size_t start = 0;  // '<'
    std::size_t end = 0;    // after '>'
    std::string_view name;
    std::string_view attrs;
    std::size_t attributes = 0;
    std::size_t dropFrom = 0;  // where attributes past the limit begin; 0 when none are dropped
    bool selfClosing = false;
};

class Pass {
public:
    Pass(std::string_view html, bool rewrite) : m_src(html), m_rewrite(rewrite) {
        m_shape.bytes = html.size();
    }

    void run();
    MarkupShape shape() const { return m_shape; }
    bool changed() const { return m_used; }
    std::string takeOutput() {
        m_out.append(m_src.substr(m_copied));
        return std::move(m_out);
    }

private:
    // Output: the source with pieces inserted or left out.
    void replace(std::size_t from, std::size_t to, std::string_view text) {
        m_shape.changed = true;
        if (!m_rewrite) {
            return;
        }
        if (!m_used) {
            m_used = true;
            m_out.reserve(m_src.size() + m_src.size() / 8);
        }
        m_out.append(m_src.substr(m_copied, from - m_copied));
        m_out.append(text);
        m_copied = to;
    }
    void insertEndTag(std::size_t at, const Element& e) {
        std::string tag = "</";
        tag += e.tag == GUMBO_TAG_UNKNOWN ? e.name : std::string_view(gumbo_normalized_tagname(e.tag));
        tag += '>';
        replace(at, at, tag);
    }

    bool same(const Element& e, GumboTag tag, std::string_view name) const {
        return e.tag == tag && (tag != GUMBO_TAG_UNKNOWN || equalsNoCase(e.name, name));
    }
    int depth() const { return static_cast<int>(m_stack.size()); }
    // Index of the nearest open element `tag` in the given scope, or -1.
    int findInScope(GumboTag tag, std::string_view name, Scope scope);
    int findHeadingInScope();

    void push(Element e, std::size_t at);
    // Pops the elements above `index`, then `index`; `own` when its own end tag closes it.
    void popTo(int index, bool own, std::size_t at);
    void popTop(bool own);
    void leaveOpen(const Element& e);
    // The parser re-opens the formatting elements left open (since the last marker) before text and
    // most start tags.
    void reopen(std::size_t at);

    void onStartTag(GumboTag tag, const StartTag& t);
    // Script, style, title …: an element holding one text, never open for long.
    void onRawTextStart(GumboTag tag, const StartTag& t);
    void closeInTable(GumboTag tag, std::size_t at);
    void closeListItem(GumboTag tag, std::size_t at);
    void onEndTag(GumboTag tag, std::string_view name, std::size_t at);
    void onFormattingEnd(GumboTag tag, std::string_view name, std::size_t at);
    void closeP(std::size_t at);
    bool readStartTag(std::size_t i, StartTag& t);
    // After a raw text element's start tag: the position after its end tag, or npos.
    std::size_t skipRawText(std::size_t from, std::string_view name);

    std::string_view m_src;
    bool m_rewrite;
    std::string m_out;
    std::size_t m_copied = 0;
    bool m_used = false;

    MarkupShape m_shape;
    std::vector<Element> m_stack;
    std::array<int, GUMBO_TAG_LAST + 1> m_open{};  // open elements per tag
    std::vector<Element> m_leftOpen;               // formatting elements closed by others
    std::vector<std::size_t> m_markers;            // stack indexes of open markers
    int m_foreign = 0;                             // open svg and math elements
    bool m_formOpen = false;
};

int Pass::findInScope(GumboTag tag, std::string_view name, Scope scope) {
    if (tag != GUMBO_TAG_UNKNOWN && m_open[tag] == 0) {
        return -1;
    }
    for (int i = depth() - 1; i >= 0; --i) {
        ++m_shape.steps;
        const Element& e = m_stack[i];
        if (same(e, tag, name)) {
            return i;
        }
        const bool edge = scope == Scope::Table ? kTableScopeEdge[e.tag] : kScopeEdge[e.tag];
        if (edge || (scope == Scope::Button && e.tag == GUMBO_TAG_BUTTON) ||
            (scope == Scope::ListItem && (e.tag == GUMBO_TAG_OL || e.tag == GUMBO_TAG_UL))) {
            return -1;
        }
    }
    return -1;
}

int Pass::findHeadingInScope() {
    for (int i = depth() - 1; i >= 0; --i) {
        ++m_shape.steps;
        if (kHeadings[m_stack[i].tag]) {
            return i;
        }
        if (kScopeEdge[m_stack[i].tag]) {
            return -1;
        }
    }
    return -1;
}

void Pass::push(Element e, std::size_t at) {
    // At the limit the element becomes a sibling of the one it would have entered.
    while (depth() >= INT_MAX_TREE_DEPTH) {
        insertEndTag(at, m_stack.back());
        popTop(true);
    }
    if (kMarker[e.tag]) {
        e.openMark = m_leftOpen.size();
        m_markers.push_back(m_stack.size());
    }
    if (e.tag == GUMBO_TAG_SVG || e.tag == GUMBO_TAG_MATH) {
        ++m_foreign;
    }
    ++m_open[e.tag];
    m_stack.push_back(e);
    m_shape.deepest = std::max(m_shape.deepest, depth());
}

void Pass::popTop(bool own) {
    ++m_shape.steps;
    Element e = m_stack.back();
    m_stack.pop_back();
    --m_open[e.tag];
    if (e.tag == GUMBO_TAG_SVG || e.tag == GUMBO_TAG_MATH) {
        --m_foreign;
    }
    if (e.tag == GUMBO_TAG_FORM) {
        m_formOpen = false;
    }
    if (kMarker[e.tag]) {
        m_markers.pop_back();
        m_leftOpen.resize(std::min(m_leftOpen.size(), e.openMark));
    }
    if (!own && kFormatting[e.tag]) {
        leaveOpen(e);
    }
}

void Pass::leaveOpen(const Element& e) {
    // The parser keeps at most three alike (same tag and attributes) since the last marker.
    const std::size_t from = m_markers.empty() ? 0 : m_stack[m_markers.back()].openMark;
    int alike = 0;
    std::size_t earliest = m_leftOpen.size();
    for (std::size_t i = m_leftOpen.size(); i-- > from;) {
        ++m_shape.steps;
        if (m_leftOpen[i].tag == e.tag && m_leftOpen[i].attrs == e.attrs) {
            ++alike;
            earliest = i;
        }
    }
    if (alike >= 3) {
        m_leftOpen.erase(m_leftOpen.begin() + static_cast<std::ptrdiff_t>(earliest));
    }
    m_leftOpen.push_back(e);
}

void Pass::popTo(int index, bool own, std::size_t at) {
    std::size_t formatting = 0;
    for (int i = depth() - 1; i > index; --i) {
        ++m_shape.steps;
        formatting += kFormatting[m_stack[i].tag] ? 1 : 0;
    }
    // Too many would be left open: close them here, each by its own end tag.
    const bool closeEach =
        formatting > 0 && m_leftOpen.size() + formatting > static_cast<std::size_t>(INT_MAX_OPEN_FORMATTING);
    while (depth() - 1 > index) {
        if (closeEach) {
            insertEndTag(at, m_stack.back());
        }
        popTop(closeEach);
    }
    popTop(own);
}

void Pass::reopen(std::size_t at) {
    const std::size_t from = m_markers.empty() ? 0 : m_stack[m_markers.back()].openMark;
    if (m_leftOpen.size() <= from) {
        return;
    }
    const int count = static_cast<int>(m_leftOpen.size() - from);
    // They are re-opened whatever the depth: make room for them first.
    while (depth() > 0 && depth() + count > INT_MAX_TREE_DEPTH) {
        insertEndTag(at, m_stack.back());
        popTop(true);
    }
    std::vector<Element> again(m_leftOpen.begin() + static_cast<std::ptrdiff_t>(from), m_leftOpen.end());
    m_leftOpen.resize(from);
    // The parser makes a new element for each, its attributes copied.
    m_shape.elements += again.size();
    for (Element& e : again) {
        m_shape.attributes += e.attributes;
        ++m_open[e.tag];
        m_stack.push_back(e);
        ++m_shape.steps;
    }
    m_shape.deepest = std::max(m_shape.deepest, depth());
}

void Pass::closeP(std::size_t at) {
    const int p = findInScope(GUMBO_TAG_P, {}, Scope::Button);
    if (p >= 0) {
        popTo(p, true, at);
    }
}

void Pass::closeInTable(GumboTag tag, std::size_t at) {
    // Table scope ends at the nearest table: only its own cells, rows and bodies are closed.
    if (const int open = findInScope(tag, {}, Scope::Table); open >= 0) {
        popTo(open, true, at);
    }
}

void Pass::onStartTag(GumboTag tag, const StartTag& t) {
    ++m_shape.elements;
    m_shape.attributes += std::min<std::size_t>(t.attributes, INT_MAX_ELEMENT_ATTRIBUTES);
    const std::size_t at = t.start;
    if (kMerged[tag]) {
        return;
    }
    const Element e{
        tag, t.name, t.attrs, m_foreign > 0, std::min<std::size_t>(t.attributes, INT_MAX_ELEMENT_ATTRIBUTES),
        0};
    if (m_foreign > 0) {
        if (!t.selfClosing) {
            push(e, at);
        }
        return;
    }
    if (tag == GUMBO_TAG_FORM) {
        if (m_formOpen) {
            return;  // the parser ignores a form inside a form
        }
        closeP(at);
        m_formOpen = true;
        push(e, at);
        return;
    }
    if (kClosesP[tag]) {
        if (tag == GUMBO_TAG_LI || tag == GUMBO_TAG_DD || tag == GUMBO_TAG_DT) {
            closeListItem(tag, at);
        }
        closeP(at);
        if (kHeadings[tag] && depth() > 0 && kHeadings[m_stack.back().tag]) {
            popTop(true);
        }
        push(e, at);
        return;
    }
    switch (tag) {
        case GUMBO_TAG_A:
        case GUMBO_TAG_NOBR:
            // A link inside a link closes the first one.
            if (m_open[tag] > 0) {
                onFormattingEnd(tag, t.name, at);
            }
            break;
        case GUMBO_TAG_BUTTON:
            if (const int open = findInScope(tag, t.name, Scope::Default); open >= 0) {
                popTo(open, true, at);
            }
            break;
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH:
            closeInTable(GUMBO_TAG_TD, at);
            closeInTable(GUMBO_TAG_TH, at);
            break;
        case GUMBO_TAG_TR:
            closeInTable(GUMBO_TAG_TD, at);
            closeInTable(GUMBO_TAG_TH, at);
            closeInTable(GUMBO_TAG_TR, at);
            break;
        case GUMBO_TAG_TBODY:
        case GUMBO_TAG_THEAD:
        case GUMBO_TAG_TFOOT:
            for (GumboTag closes : {GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_TR, GUMBO_TAG_TBODY,
                                    GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT}) {
                closeInTable(closes, at);
            }
            break;
        case GUMBO_TAG_OPTION:
            if (depth() > 0 && m_stack.back().tag == GUMBO_TAG_OPTION) {
                popTop(true);
            }
            break;
        case GUMBO_TAG_OPTGROUP:
            for (GumboTag closes : {GUMBO_TAG_OPTION, GUMBO_TAG_OPTGROUP}) {
                if (depth() > 0 && m_stack.back().tag == closes) {
                    popTop(true);
                }
            }
            break;
        default:
            break;
    }
    if (!kNoReopen[tag]) {
        reopen(at);
    }
    if (!kVoid[tag]) {
        push(e, at);
    }
}

void Pass::closeListItem(GumboTag tag, std::size_t at) {
    for (int i = depth() - 1; i >= 0; --i) {
        ++m_shape.steps;
        const GumboTag open = m_stack[i].tag;
        const bool match =
            tag == GUMBO_TAG_LI ? open == GUMBO_TAG_LI : (open == GUMBO_TAG_DD || open == GUMBO_TAG_DT);
        if (match) {
            popTo(i, true, at);
            return;
        }
        if (kSpecial[open] && open != GUMBO_TAG_ADDRESS && open != GUMBO_TAG_DIV && open != GUMBO_TAG_P) {
            return;
        }
    }
}

void Pass::onRawTextStart(GumboTag tag, const StartTag& t) {
    ++m_shape.elements;
    m_shape.attributes += std::min<std::size_t>(t.attributes, INT_MAX_ELEMENT_ATTRIBUTES);
    ++m_shape.texts;
    if (tag == GUMBO_TAG_XMP) {
        closeP(t.start);
        reopen(t.start);
    }
}

void Pass::onFormattingEnd(GumboTag tag, std::string_view name, std::size_t at) {
    int index = -1;
    for (int i = depth() - 1; i >= 0; --i) {
        ++m_shape.steps;
        if (same(m_stack[i], tag, name)) {
            index = i;
            break;
        }
        if (kScopeEdge[m_stack[i].tag]) {
            return;  // not in scope: ignored
        }
    }
    if (index < 0) {
        // Only left open: it is forgotten.
        for (std::size_t i = m_leftOpen.size(); i-- > 0;) {
            ++m_shape.steps;
            if (m_leftOpen[i].tag == tag) {
                m_leftOpen.erase(m_leftOpen.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        return;
    }
    for (int i = depth() - 1; i > index; --i) {
        ++m_shape.steps;
        if (kSpecial[m_stack[i].tag] && !m_stack[i].foreign) {
            // A block inside it: the parser moves the block out and nests no less deep.
            return;
        }
    }
    popTo(index, true, at);
}

void Pass::onEndTag(GumboTag tag, std::string_view name, std::size_t at) {
    switch (tag) {
        case GUMBO_TAG_HTML:
        case GUMBO_TAG_BODY:
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_BR:
            return;
        case GUMBO_TAG_FORM:
            // Only the form leaves the stack; what it holds stays open.
            m_formOpen = false;
            for (int i = depth() - 1; i >= 0; --i) {
                ++m_shape.steps;
                if (m_stack[i].tag == GUMBO_TAG_FORM) {
                    --m_open[GUMBO_TAG_FORM];
                    m_stack.erase(m_stack.begin() + i);
                    for (std::size_t& marker : m_markers) {
                        marker -= marker > static_cast<std::size_t>(i) ? 1 : 0;
                    }
                    break;
                }
            }
            return;
        default:
            break;
    }
    if (kFormatting[tag]) {
        onFormattingEnd(tag, name, at);
        return;
    }
    if (kSpecial[tag] || kHeadings[tag]) {
        int open = -1;
        if (kHeadings[tag]) {
            open = findHeadingInScope();
        } else if (tag == GUMBO_TAG_P) {
            open = findInScope(tag, name, Scope::Button);
        } else if (tag == GUMBO_TAG_LI) {
            open = findInScope(tag, name, Scope::ListItem);
        } else if (tag == GUMBO_TAG_TABLE || tag == GUMBO_TAG_TR || kTableParts[tag]) {
            open = findInScope(tag, name, Scope::Table);
        } else {
            open = findInScope(tag, name, Scope::Default);
        }
        if (open >= 0) {
            popTo(open, true, at);
        }
        return;
    }
    for (int i = depth() - 1; i >= 0; --i) {
        ++m_shape.steps;
        if (same(m_stack[i], tag, name)) {
            popTo(i, true, at);
            return;
        }
        if (kSpecial[m_stack[i].tag] && !m_stack[i].foreign) {
            return;
        }
    }
}

bool Pass::readStartTag(std::size_t i, StartTag& t) {
    const std::size_t n = m_src.size();
    t.start = i;
    std::size_t j = i + 1;
    while (j < n && !isSpace(m_src[j]) && m_src[j] != '/' && m_src[j] != '>') {
        ++j;
    }
    t.name = m_src.substr(i + 1, j - i - 1);
    const std::size_t attrsStart = j;
    while (true) {
        while (j < n && (isSpace(m_src[j]) || m_src[j] == '/')) {
            if (m_src[j] == '/' && j + 1 < n && m_src[j + 1] == '>') {
                t.selfClosing = true;
            }
            ++j;
        }
        if (j >= n) {
            return false;  // the parser drops a tag cut by the end of the page
        }
        if (m_src[j] == '>') {
            break;
        }
        const std::size_t attrStart = j;
        ++j;  // a first '=' belongs to the name
        while (j < n && !isSpace(m_src[j]) && m_src[j] != '/' && m_src[j] != '>' && m_src[j] != '=') {
            ++j;
        }
        std::size_t k = j;
        while (k < n && isSpace(m_src[k])) {
            ++k;
        }
        if (k < n && m_src[k] == '=') {
            ++k;
            while (k < n && isSpace(m_src[k])) {
                ++k;
            }
            if (k < n && (m_src[k] == '"' || m_src[k] == '\'')) {
                const void* close = std::memchr(m_src.data() + k + 1, m_src[k], n - k - 1);
                if (!close) {
                    return false;
                }
                j = static_cast<std::size_t>(static_cast<const char*>(close) - m_src.data()) + 1;
            } else {
                while (k < n && !isSpace(m_src[k]) && m_src[k] != '>') {
                    ++k;
                }
                j = k;
            }
        }
        ++t.attributes;
        if (t.attributes == static_cast<std::size_t>(INT_MAX_ELEMENT_ATTRIBUTES) + 1) {
            t.dropFrom = attrStart;
        }
    }
    t.end = j + 1;
    t.attrs = m_src.substr(attrsStart, j - attrsStart);
    return true;
}

std::size_t Pass::skipRawText(std::size_t from, std::string_view name) {
    const std::size_t n = m_src.size();
    std::size_t i = from;
    while (i < n) {
        const void* lt = std::memchr(m_src.data() + i, '<', n - i);
        if (!lt) {
            return std::string_view::npos;
        }
        i = static_cast<std::size_t>(static_cast<const char*>(lt) - m_src.data());
        const std::size_t after = i + 2 + name.size();
        if (i + 1 < n && m_src[i + 1] == '/' && after <= n &&
            equalsNoCase(m_src.substr(i + 2, name.size()), name) &&
            (after == n || isSpace(m_src[after]) || m_src[after] == '/' || m_src[after] == '>')) {
            const void* gt = std::memchr(m_src.data() + after, '>', n - after);
            return gt ? static_cast<std::size_t>(static_cast<const char*>(gt) - m_src.data()) + 1
                      : std::string_view::npos;
        }
        ++i;
    }
    return std::string_view::npos;
}

void Pass::run() {
    const std::size_t n = m_src.size();
    std::size_t i = 0;
    bool inText = false;  // the last thing read was text: one run however it is cut
    auto text = [&] {
        if (!inText) {
            ++m_shape.texts;
            inText = true;
        }
    };
    while (i < n) {
        const void* found = std::memchr(m_src.data() + i, '<', n - i);
        const std::size_t lt =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - m_src.data()) : n;
        if (lt > i) {
            // Whitespace alone before a tag is dropped from the pages the engine reads.
            text();
            reopen(i);
        }
        m_shape.steps += lt - i;
        i = lt;
        if (i >= n) {
            break;
        }
        const char next = i + 1 < n ? m_src[i + 1] : '\0';
        if (isAlpha(next)) {
            StartTag t;
            if (!readStartTag(i, t)) {
                break;
            }
            inText = false;
            m_shape.steps += t.end - i;
            const GumboTag tag = tagOf(t.name);
            if (t.dropFrom > 0) {
                replace(t.dropFrom, t.end, t.selfClosing ? "/>" : ">");
            }
            if (tag == GUMBO_TAG_PLAINTEXT && m_foreign == 0) {
                onStartTag(tag, t);
                break;  // the rest of the page is its text
            }
            if (kRawText[tag] && m_foreign == 0) {
                onRawTextStart(tag, t);
                const std::size_t after = skipRawText(t.end, t.name);
                if (after == std::string_view::npos) {
                    break;
                }
                m_shape.steps += after - t.end;
                i = after;
                continue;
            }
            onStartTag(tag, t);
            i = t.end;
            continue;
        }
        if (next == '/' && i + 2 < n && isAlpha(m_src[i + 2])) {
            std::size_t j = i + 2;
            while (j < n && !isSpace(m_src[j]) && m_src[j] != '/' && m_src[j] != '>') {
                ++j;
            }
            const std::string_view name = m_src.substr(i + 2, j - i - 2);
            const void* gt = std::memchr(m_src.data() + j, '>', n - j);
            if (!gt) {
                break;
            }
            inText = false;
            const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(gt) - m_src.data()) + 1;
            m_shape.steps += end - i;
            onEndTag(tagOf(name), name, i);
            i = end;
            continue;
        }
        if (next == '!' || next == '?' || next == '/') {
            // Comments, doctypes and bogus comments.
            std::size_t end = std::string_view::npos;
            if (m_src.substr(i, 4) == "<!--") {
                const std::size_t close = m_src.find("-->", i + 4);
                end = close == std::string_view::npos ? n : close + 3;
                ++m_shape.texts;
            } else {
                const void* gt = std::memchr(m_src.data() + i, '>', n - i);
                end = gt ? static_cast<std::size_t>(static_cast<const char*>(gt) - m_src.data()) + 1 : n;
            }
            inText = false;
            m_shape.steps += end - i;
            i = end;
            continue;
        }
        // A '<' that starts no tag is text.
        text();
        reopen(i);
        ++i;
    }
}

}  // namespace

std::string boundMarkup(std::string html, MarkupShape* shape) {
    Pass pass(html, true);
    pass.run();
    if (shape) {
        *shape = pass.shape();
    }
    if (!pass.changed()) {
        return html;
    }
    return pass.takeOutput();
}

MarkupShape measureMarkup(std::string_view html) {
    Pass pass(html, false);
    pass.run();
    return pass.shape();
}

std::size_t parseTreeEstimate(const MarkupShape& shape) {
    return kParserBytes + shape.elements * kBytesPerElement + shape.attributes * kBytesPerAttribute +
           shape.texts * kBytesPerText + shape.bytes * kBytesPerByte;
}

}  // namespace tomewick

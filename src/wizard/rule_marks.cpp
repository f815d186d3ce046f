#include "wizard/rule_marks.h"

#include <algorithm>

#include "engine/html_tree.h"
#include "engine/tag_select.h"

namespace tomewick {

namespace {

// Positions are offsets into the parsed text, which is `html` itself.
TextRange sourceRange(const GumboNode* node, std::size_t size) {
    TextRange r;
    if (node->type == GUMBO_NODE_ELEMENT) {
        const GumboElement& e = node->v.element;
        r.begin = e.start_pos.offset;
        if (node->parse_flags & GUMBO_INSERTION_IMPLICIT_END_TAG) {
            r.end = e.end_pos.offset;  // closed where the parser met what ends it
        } else if (e.original_end_tag.length > 0) {
            r.end = e.end_pos.offset + e.original_end_tag.length;
        } else {
            r.end = r.begin + e.original_tag.length;
        }
    } else {
        const GumboText& t = node->v.text;
        r.begin = t.start_pos.offset;
        r.end = r.begin + t.original_text.length;
    }
    r.begin = std::min(r.begin, size);
    r.end = std::clamp(r.end, r.begin, size);
    return r;
}

}  // namespace

Result<SourceMatches> ruleMarks(const std::string& html, int model, std::string_view name,
                                std::string_view attribute, std::string_view value, int regular,
                                std::size_t limit) {
    auto parts = selectTags(HtmlDocument::parse(html), model, name, attribute, value, regular);
    if (!parts) {
        return Result<SourceMatches>::failure(parts.error());
    }
    SourceMatches out;
    for (const HtmlNode& part : *parts) {
        if (out.ranges.size() >= limit) {
            out.capped = true;
            break;
        }
        TextRange r = sourceRange(part.node, html.size());
        if (r.end > r.begin) {
            out.ranges.push_back(r);
        }
    }
    return out;
}

}  // namespace tomewick

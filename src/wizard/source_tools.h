#pragma once

// The source viewer's tidy tools and the patterns of its analysis and quick finds, on UTF-8 text.

#include <optional>
#include <string>
#include <string_view>

namespace tomewick {

// After loading: a line end after each p or br tag, opening or closing, written without attributes.
std::string breakAfterParagraphTags(std::string_view html);

// "分段": a line end between a closing tag and an opening tag that follows it (after optional white
// space); nullopt when there is no such pair.
std::optional<std::string> splitTags(std::string_view html);
// "修整": each run of blanks, U+3000, tabs, "&nbsp;" or "&#160;" between ">" and "<" becomes one blank.
std::string trimBetweenTags(std::string_view html);
// "缩进": such runs at the start of a line before "<" go.
std::string removeTagIndent(std::string_view html);

struct ReducedSource {
    std::string html;
    int count = 0;  // how many of the names head and script had a block removed
};
// "化简": every head and script block (any letter case, across lines) goes.
ReducedSource removeUselessTags(std::string_view html);

// Anchors linking within the page's own site (no "http" in front, or the page's scheme and host), one
// anchor at a time: non-greedy and never across a line end, so two links on a line are two matches.
std::string sourceLinkPattern(std::string_view pageUrl);
// Runs of 200 or more items that look like chapter text, in the first form: bare p and br tags only.
inline constexpr std::string_view STR_SOURCE_TEXT_PATTERN_BARE =
    R"(([^\x00-\xff]|</?br>|</?p>|[-/:'",\*\s\.a-z0-9]){200,})";
// The same with what real pages write between their lines as well: <br/>, <br />, <p/>, a p with
// attributes, and &nbsp; (or &#160;, &emsp;, &ensp;, &#12288;) indents. The bare forms stay among them.
inline constexpr std::string_view STR_SOURCE_TEXT_PATTERN =
    R"(([^\x00-\xff]|</?br>|</?p>|<br\s*/?>|</?p(\s[^>]*)?/?>|&(nbsp|#160|emsp|ensp|#12288);|[-/:'",\*\s\.a-z0-9]){200,})";
// A chapter title and the text after it up to the next tag.
std::string sourceChapterTitlePattern();

// The tag search: elements of that name with their content; "H系列" stands for h1 to h6.
std::string tagSearchPattern(std::string_view name);
// The fall-back when that marks nothing: the tags alone.
std::string tagOnlyPattern(std::string_view name);
// Tags that carry the attribute.
std::string attributeSearchPattern(std::string_view name);

}  // namespace tomewick

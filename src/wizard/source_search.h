#pragma once

// Finding matches in a page's source for marking: plain or regular, left to right without overlap,
// safe with patterns that match empty text and capped so no pattern can flood the view with marks.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/regex.h"
#include "engine/result.h"

namespace tomewick {

// Marks one view shows at most; a pattern like ".*?" stops here instead of freezing the window.
inline constexpr std::size_t INT_MAX_SOURCE_MARKS = 5000;

struct TextRange {
    std::size_t begin = 0, end = 0;  // byte offsets into the text
};

struct SourceMatches {
    std::vector<TextRange> ranges;  // non-empty matches, in order
    std::size_t emptyMatches = 0;   // matches of no text (nothing to mark)
    bool capped = false;            // stopped at the limit: there may be more
};

// Every match of a compiled pattern; an empty match moves the search on by one character.
// The limit counts empty matches as well, so a pattern that matches nothing but empty text ends too.
SourceMatches findRegexMatches(const Regex& regex, std::string_view text,
                               std::size_t limit = INT_MAX_SOURCE_MARKS);

// The viewer's search: `regular` ignores letter case, anchors "^"/"$" at lines and lets "." match line
// ends; otherwise a case-sensitive plain text, each search continuing after the previous match.
// Failure: the compiler's message for a bad expression. An empty pattern finds nothing.
Result<SourceMatches> searchSource(std::string_view text, std::string_view pattern, bool regular,
                                   std::size_t limit = INT_MAX_SOURCE_MARKS);

// Byte offsets of `text` as UTF-16 positions (what a Qt text view counts), in the order given.
std::vector<std::size_t> utf16Positions(std::string_view text, const std::vector<std::size_t>& byteOffsets);

// Ranges as (UTF-16 start, UTF-16 length).
std::vector<std::pair<std::size_t, std::size_t>> utf16Ranges(std::string_view text,
                                                             const std::vector<TextRange>& ranges);

}  // namespace tomewick

#pragma once

// Bounds on what a page can make the parser do. Gumbo walks its stack of open elements for nearly
// every tag, so a page of 100,000 nested or unclosed elements takes minutes, and it compares every
// attribute of an element with all before it. Before a page is parsed, one pass over its markup
// follows the parser's stack of open elements (a model of it that errs on the deep side) and, as
// browsers do, lets no element nest deeper than INT_MAX_TREE_DEPTH: a deeper one is preceded by the
// end tag of the element it would have entered, so it becomes that element's sibling. Formatting
// elements left open and re-opened by the parser in every later paragraph are closed where they
// would pile up, and attributes past INT_MAX_ELEMENT_ATTRIBUTES are dropped. Pages within the
// bounds are parsed as written.

#include <cstddef>
#include <string>
#include <string_view>

namespace tomewick {

// Deepest nesting of elements the parser is given (Blink's limit).
inline constexpr int INT_MAX_TREE_DEPTH = 512;
// Attributes kept on one element; the rest are dropped.
inline constexpr int INT_MAX_ELEMENT_ATTRIBUTES = 256;
// Formatting elements (b, i, font …) left open that the parser would re-open in each later block;
// past this many they are closed where the block that ends them is closed.
inline constexpr int INT_MAX_OPEN_FORMATTING = 32;

// What one pass over a page's markup found.
struct MarkupShape {
    std::size_t bytes = 0;
    std::size_t elements = 0;    // start tags, void elements included, and elements the parser re-opens
    std::size_t attributes = 0;  // attributes of start tags
    std::size_t texts = 0;       // runs of text between tags, comments
    int deepest = 0;             // deepest nesting of the model, before any capping
    std::size_t steps = 0;       // work of the pass: bytes scanned plus elements of the stack looked at
    bool changed = false;        // the markup was rewritten to stay within the bounds
};

// The markup to parse: `html` itself when within the bounds, else rewritten as above.
std::string boundMarkup(std::string html, MarkupShape* shape = nullptr);

// The same pass, counting only.
MarkupShape measureMarkup(std::string_view html);

// Most bytes the parser's tree and its working memory take for a page of this shape, measured on
// Gumbo's allocations (glibc's chunk sizes) for pages of many links, deep nesting, long text, many
// attributes and nothing but tags.
std::size_t parseTreeEstimate(const MarkupShape& shape);

}  // namespace tomewick

#pragma once

// Pieces shared by the contents and the chapter rule proposals: a flat view of a parsed page, the
// engine's way of finding a part's link, how elements are named to the user, and regular expressions
// a user can read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/html_tree.h"

namespace tomewick::proposal {

// Every element of a page in document order (as rules select them).
std::vector<const GumboNode*> elementsInOrder(const HtmlDocument& doc);

const GumboNode* parentElement(const GumboNode* node);
// Attribute value, or empty text when it is missing.
std::string_view attributeOf(const GumboNode* node, std::string_view name);
// Number of element children, counted up to `limit` (a list of thousands is not counted through).
std::size_t elementChildCount(const GumboNode* node, std::size_t limit = SIZE_MAX);

// The element whose href the engine takes for a selected part (its own href, the first link on its
// first-child chain, or a link among its parent and the ancestors above it); nullptr when none.
const GumboNode* linkElementOf(const GumboNode* part);

// "div#list", "ul.chapters", "td": the element as a user finds it in the page source.
std::string describeElement(const GumboNode* node);

// Whether an id or class word can name an element in a rule for other pages of the site too: no
// digits (those are usually numbers of this book or chapter).
bool isStableName(std::string_view name);

// 第…章 and its relatives, or a leading chapter number.
bool looksLikeChapterTitle(std::string_view text);
// The chapter number a title starts with (第十二章, 第12章, 12.), or -1.
long long chapterNumberOf(std::string_view text);

// Text as a regular expression that matches it literally, escaping only what the engine would read
// as a pattern, so the user can still read it.
std::string escapeForRegex(std::string_view text);

// The element's text as HtmlNode::text gives it, when it is at most `limit` bytes; false (and `out`
// cut) when it is longer, so that a short text is found without reading a long one whole.
bool textWithin(const GumboNode* node, std::size_t limit, std::string& out);

// Whitespace (Unicode) stripped from both ends and line ends removed, as names are shown.
std::string cleanText(std::string_view text);

std::string numberText(std::size_t n);

// Characters that show: whitespace (U+00A0 and U+3000 included) does not count.
std::size_t visibleLength(std::string_view text);

bool isAsciiDigit(char c);

// Link texts of page navigation: the next page ("下一页", not the next chapter) and the last page.
bool isNextPageText(std::string_view text);
bool isLastPageText(std::string_view text);
// The page number a numbered page link shows ("2", "[2]", "第2页"), or -1.
int pageNumberText(std::string_view text);

}  // namespace tomewick::proposal

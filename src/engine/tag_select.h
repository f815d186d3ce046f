#pragma once

// Choosing the parts of a page by a rule: model, tag name, attribute name, value, regular flag.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/html_tree.h"
#include "engine/result.h"

namespace tomewick {

// Models: 0 by tag name, 1 by attribute name, 2 by attribute and value, 3 by tag, attribute and
// value, 4 by link keyword (href), 5 (and anything else) by text keyword; results in document
// order. Failure only for a regular expression that does not compile (the message says so).
Result<std::vector<HtmlNode>> getTagsFromHTML(const std::string& html, int model, std::string_view name = "",
                                              std::string_view attrs = "", std::string_view value = "",
                                              int regular = 0);
// The same on an already parsed document (callers that need several selections parse once).
Result<std::vector<HtmlNode>> selectTags(const std::shared_ptr<const HtmlDocument>& doc, int model,
                                         std::string_view name = "", std::string_view attrs = "",
                                         std::string_view value = "", int regular = 0);

// First element chosen by whichever of the three values are given (plain comparison).
std::optional<HtmlNode> getFirstTagFromHTML(const std::string& html, std::string_view name = "",
                                            std::string_view attrs = "", std::string_view value = "");
std::optional<HtmlNode> firstTag(const std::shared_ptr<const HtmlDocument>& doc, std::string_view name = "",
                                 std::string_view attrs = "", std::string_view value = "");

// `attribute` of the first element named `name` on the first-child chain from `tag` (five nodes
// at most); "" when there is none.
std::string getDownSubtagContent(const HtmlNode& tag, std::string_view name = "a",
                                 std::string_view attribute = "href", int level = 3);
// `attribute` of the first element named `name` among `tag` and up to three ancestors; "" when none.
std::string getUpSubtagContent(const HtmlNode& tag, std::string_view name = "a",
                               std::string_view attribute = "href", int level = 3);

struct TagInfos {
    std::string name;
    std::vector<std::string> attrNames;
    // One entry per attribute: the class value as its words, every other value as one entry.
    std::vector<std::vector<std::string>> attrValues;
};
// The element written at the start of `tag` (usually one start tag); nullopt when the text does
// not begin with an element (text, a closing tag, a comment, a declaration).
std::optional<TagInfos> getTagInfos(std::string_view tag);

}  // namespace tomewick

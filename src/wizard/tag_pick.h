#pragma once

// The tag under the pointer in a page's source, read as a rule can use it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tomewick {

struct PickedTag {
    std::size_t begin = 0, end = 0;  // byte range of the tag text, "<" to ">" inclusive
    std::string name;
    // In the order written; a class value's words joined by single blanks.
    std::vector<std::pair<std::string, std::string>> attributes;
};

// The opening (or empty) tag around byte offset `pos`: the last "<" before it with no ">" between,
// up to the first ">" from `pos` on. Closing tags, comments, declarations and text give nothing.
std::optional<PickedTag> tagAt(std::string_view text, std::size_t pos);

// A value as a menu label shows it: longer than 10 characters cut to 10 and "...".
std::string tagMenuValue(std::string_view value);

}  // namespace tomewick

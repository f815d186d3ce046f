#pragma once

// Walking UTF-8 text by characters (code points).

#include <cstddef>
#include <string>
#include <string_view>

namespace tomewick {

// Decodes the character at byte offset `i` and moves `i` past it. A byte that begins no complete
// sequence gives U+FFFD and moves `i` by one, so every byte is passed exactly once.
char32_t nextCodePoint(std::string_view text, std::size_t& i);

void appendUtf8(std::string& out, char32_t cp);

std::size_t countCodePoints(std::string_view text);

// Byte offset of the character with the given index, or the end of the text.
std::size_t offsetOfCodePoint(std::string_view text, std::size_t index);

}  // namespace tomewick

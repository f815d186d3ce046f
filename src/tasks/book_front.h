#pragma once

// What stands before the first chapter of a book: the lines of the merged text that name the book,
// its author, its category and its description.

#include <string>

#include "engine/book_info.h"

namespace tomewick {

// "书名：…", "作者：…", "类别：…", then "简介：" and the description's lines, each line ending in "\n";
// empty when the book has no information beside its name (the merged text then starts as it always
// did).
std::string bookInfoLines(const std::string& name, const BookInfo& info);

}  // namespace tomewick

#pragma once

// The main window's keyword box over hundreds of books: which tasks a typed keyword keeps.

#include <string>
#include <string_view>

namespace tomewick {

// True when every blank-separated word of `keyword` stands in the task's name or address (ASCII
// letters compared without case); an empty keyword keeps every task.
bool taskMatchesKeyword(std::string_view name, std::string_view url, std::string_view keyword);

}  // namespace tomewick

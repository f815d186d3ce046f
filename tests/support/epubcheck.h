#pragma once

// Runs Debian's epubcheck on a book the program wrote.

#include <filesystem>
#include <string>

namespace tomewick::test {

bool epubcheckInstalled();
// epubcheck's error, warning and fatal lines for the book (empty when it has none), or the reason it
// could not run.
std::string epubcheckProblems(const std::filesystem::path& book);

}  // namespace tomewick::test

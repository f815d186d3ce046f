#include "engine/ebook_formats.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace tomewick {

namespace fs = std::filesystem;

std::optional<std::string> ebookFormat(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    for (std::string_view format : STRS_EBOOK_FORMATS) {
        if (lower == format) {
            return lower;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> findEbookConvert() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (dir.empty()) {
            continue;
        }
        const fs::path candidate = fs::path(dir) / "ebook-convert";
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace tomewick

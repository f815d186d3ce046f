#pragma once

// A text's lines: split at each "\n", the last line without one included, as views into the text
// ("\r" and blanks kept; each caller trims and skips as it needs).

#include <string_view>
#include <vector>

namespace tomewick {

inline std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace tomewick

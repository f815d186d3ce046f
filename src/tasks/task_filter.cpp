#include "tasks/task_filter.h"

#include "engine/ascii.h"

namespace tomewick {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

bool taskMatchesKeyword(std::string_view name, std::string_view url, std::string_view keyword) {
    const std::string haystack = lowerAscii(name) + '\n' + lowerAscii(url);
    const std::string words = lowerAscii(keyword);
    std::size_t i = 0;
    while (i < words.size()) {
        while (i < words.size() && isBlank(words[i])) {
            ++i;
        }
        std::size_t end = i;
        while (end < words.size() && !isBlank(words[end])) {
            ++end;
        }
        if (end > i && haystack.find(words.substr(i, end - i)) == std::string::npos) {
            return false;
        }
        i = end;
    }
    return true;
}

}  // namespace tomewick

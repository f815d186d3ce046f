#pragma once

// The runner's status texts, shared by its source files.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tomewick {

inline constexpr std::string_view kPausedText = "任务已暂停，可以重新进行@2多线程@2或@2单线程@2继续下载！";

inline std::string percentText(double fraction, const std::string& text) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", fraction * 100.0);
    return std::string("@1") + buf + "%@1 " + text;
}

// The pattern with each "{}" replaced by the next value.
inline std::string replaceBraces(std::string_view pattern, const std::vector<std::string>& values) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "{}") == 0 && next < values.size()) {
            out += values[next++];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace tomewick

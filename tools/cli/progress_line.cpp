#include "progress_line.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace tomewick::cli {

std::string clockText(double seconds) {
    const long total = std::lround(std::max(seconds, 0.0));
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%02ld:%02ld", total / 60, total % 60);
    }
    return text;
}

namespace {

struct LineParts {
    int bar = 30;  // 0: no bar
    bool speed = true;
    bool left = true;
};

std::string composeLine(const ProgressFigures& f, const LineParts& parts) {
    const int width = parts.bar;
    const std::size_t total = std::max<std::size_t>(f.total, 1);
    const auto filled = static_cast<std::size_t>(std::min<std::size_t>(
        f.done * static_cast<std::size_t>(width) / total, static_cast<std::size_t>(width)));
    std::string line = width > 0 ? "[" + std::string(filled, '#') +
                                       std::string(static_cast<std::size_t>(width) - filled, '-') + "] "
                                 : std::string();
    line += std::to_string(f.done) + "/" + std::to_string(f.total);
    if (f.failed > 0) {
        line += "  失败 " + std::to_string(f.failed);
    }
    const double seconds = f.elapsed.count();
    if (parts.speed && f.doneThisRun > 0 && seconds > 0) {
        const double speed = static_cast<double>(f.doneThisRun) / seconds;
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", speed);
        line += std::string("  ") + text + " 章/秒";
        const std::size_t left = f.total > f.done ? f.total - f.done : 0;
        if (parts.left) {
            line += "  剩余 " + clockText(static_cast<double>(left) / speed);
        }
    }
    return line;
}

// Decodes one UTF-8 sequence at `i`; a stray byte counts as one character of its own.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (i + length > text.size()) {
        ++i;
        return c;
    }
    char32_t code = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    return code;
}

bool wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::string progressLine(const ProgressFigures& f, int width) {
    return composeLine(f, LineParts{width, true, true});
}

std::size_t displayWidth(std::string_view text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        columns += wide(nextCodePoint(text, i)) ? 2 : 1;
    }
    return columns;
}

std::string fitToWidth(std::string_view text, std::size_t columns) {
    std::size_t used = 0, i = 0;
    while (i < text.size()) {
        std::size_t next = i;
        const std::size_t width = wide(nextCodePoint(text, next)) ? 2 : 1;
        if (used + width > columns) {
            break;
        }
        used += width;
        i = next;
    }
    return std::string(text.substr(0, i));
}

std::optional<std::string> fittedProgressLine(const ProgressFigures& figures, int columns) {
    const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
    constexpr std::array<LineParts, 7> tries = {{{30, true, true},
                                                 {20, true, true},
                                                 {10, true, true},
                                                 {10, true, false},
                                                 {10, false, false},
                                                 {5, false, false},
                                                 {0, false, false}}};
    for (const LineParts& parts : tries) {
        std::string line = composeLine(figures, parts);
        if (displayWidth(line) <= room) {
            return line;
        }
    }
    return std::nullopt;
}

int terminalColumns(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    if (const char* columns = std::getenv("COLUMNS")) {
        const int value = std::atoi(columns);
        if (value > 0) {
            return value;
        }
    }
    return 80;
}

WalkProgress::~WalkProgress() {
    close();
}

void WalkProgress::open(std::string_view title, int maximum) {
    m_maximum = maximum;
    if (!m_terminal) {
        std::cerr << title << '\n';
    }
}

void WalkProgress::update(int value, std::string_view text) {
    if (!m_terminal) {
        std::cerr << "  " << text << '\n';
        return;
    }
    ProgressFigures figures;
    figures.done = static_cast<std::size_t>(std::max(value, 0));
    figures.total = static_cast<std::size_t>(std::max(m_maximum, value));
    const auto line = fittedProgressLine(figures, m_columns);
    if (!line) {
        std::cerr << "  " << text << '\n';
        return;
    }
    const std::string counted = *line + " 页";
    const std::size_t room = static_cast<std::size_t>(std::max(m_columns - 1, 0));
    const std::size_t used = displayWidth(counted);
    const std::string rest = used + 2 < room ? "  " + fitToWidth(text, room - used - 2) : std::string();
    std::cerr << '\r' << fitToWidth(counted, room) << rest << "\033[K" << std::flush;
    m_drawn = true;
}

void WalkProgress::close() {
    if (m_drawn) {
        std::cerr << '\n';
    }
    m_drawn = false;
}

}  // namespace tomewick::cli

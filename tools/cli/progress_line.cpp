#include "progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

std::string progressLine(const ProgressFigures& f, int width) {
    const std::size_t total = std::max<std::size_t>(f.total, 1);
    const auto filled = static_cast<std::size_t>(std::min<std::size_t>(
        f.done * static_cast<std::size_t>(width) / total, static_cast<std::size_t>(width)));
    std::string line = "[" + std::string(filled, '#') +
                       std::string(static_cast<std::size_t>(width) - filled, '-') + "] " +
                       std::to_string(f.done) + "/" + std::to_string(f.total);
    if (f.failed > 0) {
        line += "  失败 " + std::to_string(f.failed);
    }
    const double seconds = f.elapsed.count();
    if (f.doneThisRun > 0 && seconds > 0) {
        const double speed = static_cast<double>(f.doneThisRun) / seconds;
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", speed);
        line += std::string("  ") + text + " 章/秒";
        const std::size_t left = f.total > f.done ? f.total - f.done : 0;
        line += "  剩余 " + clockText(static_cast<double>(left) / speed);
    }
    return line;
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
    std::cerr << '\r' << progressLine(figures) << " 页  " << text << "\033[K" << std::flush;
    m_drawn = true;
}

void WalkProgress::close() {
    if (m_drawn) {
        std::cerr << '\n';
    }
    m_drawn = false;
}

}  // namespace tomewick::cli

#pragma once

// The one-line progress bar a long run draws on a terminal: chapters done, failures, speed and time left.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/progress.h"

namespace tomewick::cli {

struct ProgressFigures {
    std::size_t done = 0;  // complete, counting those complete before the run
    std::size_t total = 0;
    std::size_t failed = 0;  // failed in the last pass
    std::size_t doneThisRun = 0;
    std::chrono::duration<double> elapsed{};
};

// "[#########---------------------] 300/1000  失败 2  12.5 章/秒  剩余 00:56"; speed and time left
// only once something was done in this run.
std::string progressLine(const ProgressFigures& figures, int width = 30);

// The columns the text takes on a terminal: two for each East Asian wide character.
std::size_t displayWidth(std::string_view text);

// The text cut at a character boundary so that it takes at most `columns` columns.
std::string fitToWidth(std::string_view text, std::size_t columns);

// The progress line shortened to less than `columns` columns (a line reaching the last column would
// wrap, and then a redraw no longer returns to its start): a shorter bar, then without the time left,
// the speed and the bar. Nullopt when even the bare count does not fit: then plain lines instead.
std::optional<std::string> fittedProgressLine(const ProgressFigures& figures, int columns);

// The width of the terminal on the descriptor: its window size, else $COLUMNS, else 80.
int terminalColumns(int fd);

// Seconds as "mm:ss", or "h:mm:ss" from an hour on.
std::string clockText(double seconds);

// The walk over several contents pages: one redrawn line on a terminal, plain lines otherwise.
class WalkProgress : public ProgressReporter {
public:
    explicit WalkProgress(bool terminal, int columns = 80) : m_terminal(terminal), m_columns(columns) {}
    ~WalkProgress() override;
    void open(std::string_view title, int maximum) override;
    void update(int value, std::string_view text) override;
    bool cancelled() const override { return false; }
    void close() override;

private:
    bool m_terminal;
    int m_columns;
    int m_maximum = 0;
    bool m_drawn = false;
};

}  // namespace tomewick::cli

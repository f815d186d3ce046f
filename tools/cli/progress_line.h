#pragma once

// The one-line progress bar a long run draws on a terminal: chapters done, failures, speed and time left.

#include <chrono>
#include <cstddef>
#include <string>

namespace tomewick::cli {

struct ProgressFigures {
    std::size_t done = 0;     // complete, counting those complete before the run
    std::size_t total = 0;
    std::size_t failed = 0;   // failed in the last pass
    std::size_t doneThisRun = 0;
    std::chrono::duration<double> elapsed{};
};

// "[#########---------------------] 300/1000  失败 2  12.5 章/秒  剩余 00:56"; speed and time left
// only once something was done in this run.
std::string progressLine(const ProgressFigures& figures, int width = 30);

// Seconds as "mm:ss", or "h:mm:ss" from an hour on.
std::string clockText(double seconds);

}  // namespace tomewick::cli

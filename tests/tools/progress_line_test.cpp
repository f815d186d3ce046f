#include "progress_line.h"

#include <gtest/gtest.h>

namespace tomewick::cli {
namespace {

using namespace std::chrono_literals;

TEST(ProgressLine, ShowsDoneFailuresSpeedAndTimeLeft) {
    ProgressFigures f;
    f.done = 300;
    f.total = 1000;
    f.failed = 2;
    f.doneThisRun = 250;
    f.elapsed = 20s;
    EXPECT_EQ(progressLine(f, 10), "[###-------] 300/1000  失败 2  12.5 章/秒  剩余 00:56");
}

TEST(ProgressLine, NoSpeedBeforeTheFirstChapterAndAFullBarAtTheEnd) {
    ProgressFigures f;
    f.done = 5;
    f.total = 10;
    EXPECT_EQ(progressLine(f, 4), "[##--] 5/10");
    f.done = 10;
    f.doneThisRun = 10;
    f.elapsed = 2s;
    EXPECT_EQ(progressLine(f, 4), "[####] 10/10  5.0 章/秒  剩余 00:00");
    f.total = 0;
    f.done = 0;
    EXPECT_EQ(progressLine(f, 4).substr(0, 6), "[----]");
}

TEST(ProgressLine, ClockTextPassesTheHour) {
    EXPECT_EQ(clockText(59.4), "00:59");
    EXPECT_EQ(clockText(3725), "1:02:05");
    EXPECT_EQ(clockText(-3), "00:00");
}

}  // namespace
}  // namespace tomewick::cli

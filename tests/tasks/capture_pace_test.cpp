// The runner's side of the pace on a virtual clock: the countdown told once a second, captures at
// once per host, and the pace read from and stored into a real system.db.

#include "tasks/capture_pace.h"

#include <gtest/gtest.h>

#include "storage/site_pace_store.h"
#include "support/temp_dir.h"
#include "support/virtual_clock.h"

namespace tomewick::test {
namespace {

using namespace std::chrono_literals;

struct PaceFixture {
    TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());
    VirtualClock clock;
    CapturePace pace{clock.runnerClock()};
};

// Steps the row until it may start, sleeping on the virtual clock; the seconds told on the way.
std::vector<long long> stepUntilGo(PaceFixture& f, std::size_t row) {
    std::vector<long long> told;
    for (int i = 0; i < 100; ++i) {
        const CapturePace::Step step = f.pace.step(row);
        if (step.event) {
            told.push_back(step.event->secondsLeft);
        }
        if (step.go) {
            return told;
        }
        f.clock.sleep(std::chrono::ceil<std::chrono::milliseconds>(step.wait));
    }
    ADD_FAILURE() << "never allowed to start";
    return told;
}

TEST(CapturePace, HostsOfTheRowsAndTheirCapturesAtOnce) {
    PaceFixture f;
    f.pace.restart(f.folder, {"http://a.test/1.html", "http://b.test:8080/2.html", "http://a.test/3.html"},
                   2);
    EXPECT_EQ(f.pace.host(0), "a.test:80");
    EXPECT_EQ(f.pace.host(1), "b.test:8080");
    EXPECT_EQ(f.pace.host(7), "");
    f.pace.submitted(0);
    EXPECT_TRUE(f.pace.hasRoom(2));
    f.pace.submitted(2);
    EXPECT_FALSE(f.pace.hasRoom(0));  // two at once on a.test
    EXPECT_TRUE(f.pace.hasRoom(1));   // b.test is another host
    f.pace.answered(0);
    EXPECT_TRUE(f.pace.hasRoom(2));
}

TEST(CapturePace, ARetryAfterIsCountedDownOnceASecondThenCaptureGoesOn) {
    PaceFixture f;
    f.pace.restart(f.folder, {"http://a.test/1.html"}, 4);
    EXPECT_TRUE(stepUntilGo(f, 0).empty());
    f.pace.record("a.test:80", PaceAnswer::Wait, "3");
    const auto before = f.clock.now();
    EXPECT_EQ(stepUntilGo(f, 0), (std::vector<long long>{3, 2, 1, 0}));
    EXPECT_GE(f.clock.now() - before, 3s);
    // Stopped while waiting: the countdown ends once.
    f.pace.record("a.test:80", PaceAnswer::Wait, "5");
    ASSERT_TRUE(f.pace.step(0).event);
    auto end = f.pace.stopped(0);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->secondsLeft, 0);
    EXPECT_EQ(end->text, "");
    EXPECT_FALSE(f.pace.stopped(0));
}

TEST(CapturePace, StoresWhatWasLearnedOnlyForHostsAsked) {
    PaceFixture f;
    f.pace.restart(f.folder, {"http://a.test/1.html", "http://b.test/1.html"}, 8);
    f.pace.submitted(0);
    f.pace.answered(0);
    for (int i = 0; i < 3; ++i) {
        f.pace.record("a.test:80", PaceAnswer::Wait, "1");
        f.clock.sleep(2000ms);
    }
    f.pace.save(f.folder);
    auto a = loadSitePace(f.folder, "a.test", 80);
    ASSERT_TRUE(a && a->has_value());
    EXPECT_EQ((*a)->threads, 4);  // halved from 8 by the third refusal in a row
    auto b = loadSitePace(f.folder, "b.test", 80);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->has_value());

    // The next runner starts from it, and gets the signatures learned there.
    ASSERT_TRUE(saveSitePace(f.folder, {"a.test", 80, 3, 200, {"请输入验证码继续"}, "t"}));
    CapturePace next(f.clock.runnerClock());
    EXPECT_EQ(next.restart(f.folder, {"http://a.test/1.html"}, 8),
              (std::vector<std::string>{"请输入验证码继续"}));
    EXPECT_EQ(next.pace().atOnce("a.test:80"), 3);
    EXPECT_DOUBLE_EQ(next.pace().spacingMs("a.test:80"), 200.0);
}

// The countdown tells the wait applied: when the spacing ends after the Retry-After, the spacing.
TEST(CapturePace, TheCountdownTellsTheWaitAppliedNotTheRetryAfter) {
    PaceFixture f;
    ASSERT_TRUE(saveSitePace(f.folder, {"a.test", 80, 2, 5000, {}, "t"}));
    f.pace.restart(f.folder, {"http://a.test/1.html"}, 4);
    ASSERT_TRUE(f.pace.step(0).go);  // the next start is 5 s later
    f.pace.record("a.test:80", PaceAnswer::Wait, "1");
    const CapturePace::Step step = f.pace.step(0);
    EXPECT_FALSE(step.go);
    ASSERT_TRUE(step.event);
    EXPECT_EQ(step.event->secondsLeft, 5);
    EXPECT_EQ(step.event->text, "网站要求暂停5秒");
}

// Refusals in a row end the pass at PACE_GIVE_UP_REFUSALS; a new pass tries the site afresh.
TEST(CapturePace, GivesUpAfterTheRefusalsInARowUntilTheNextPass) {
    PaceFixture f;
    f.pace.restart(f.folder, {"http://a.test/1.html"}, 4);
    f.pace.beginPass();
    for (int i = 0; i < PACE_GIVE_UP_REFUSALS; ++i) {
        EXPECT_TRUE(stepUntilGo(f, 0).size() < 100u);
        f.pace.record("a.test:80", PaceAnswer::BlockPage, "");
    }
    const CapturePace::Step step = f.pace.step(0);
    EXPECT_FALSE(step.go);
    EXPECT_NE(step.giveUp.find("网站持续拒绝访问，已停止本次下载（a.test:80连续拒绝10次，本次共暂停"),
              std::string::npos)
        << step.giveUp;
    f.pace.beginPass();
    EXPECT_EQ(f.pace.pausedThisPass(), PaceClock::duration::zero());
    EXPECT_TRUE(f.pace.step(0).giveUp.empty());
}

}  // namespace
}  // namespace tomewick::test

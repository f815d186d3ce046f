// The per-host pace: Retry-After, back-off, captures at once and the queue pause, on a hand-moved clock.

#include "tasks/site_pace.h"

#include <gtest/gtest.h>

namespace tomewick {
namespace {

using namespace std::chrono_literals;

// 2015-10-21 07:28:00 UTC
const PaceTime T0 = PaceTime(std::chrono::sys_days(std::chrono::year{2015} / 10 / 21)) + 7h + 28min;

struct HandClock {
    PaceTime now = T0;
    PaceNow fn() {
        return [this] { return now; };
    }
};

struct RetryAfterCase {
    const char* value;
    std::optional<long long> seconds;
};

TEST(RetryAfter, SecondsAndHttpDates) {
    const RetryAfterCase cases[] = {
        {"120", 120},
        {" 5 ", 5},
        {"0", 0},
        {"Wed, 21 Oct 2015 07:28:30 GMT", 30},
        {"Wednesday, 21-Oct-15 07:28:30 GMT", 30},
        {"Wed Oct 21 07:28:30 2015", 30},
        {"Thu, 22 Oct 2015 07:28:00 GMT", 86400},
        {"Wed, 21 Oct 2015 07:27:00 GMT", 0},  // already past
        {"", std::nullopt},
        {"soon", std::nullopt},
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
        {"Wed, 32 Oct 2015 07:28:00 GMT", std::nullopt},
        {"Wed, 21 Foo 2015 07:28:00 GMT", std::nullopt},
        {"Wed, 21 Oct 2015 25:28:00 GMT", std::nullopt},
        {"Wed, 21 Oct 2015 07:28:00 CET", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = parseRetryAfter(c.value, T0);
        ASSERT_EQ(got.has_value(), c.seconds.has_value()) << c.value;
        if (got) {
            EXPECT_EQ(got->count(), *c.seconds) << c.value;
        }
    }
}

TEST(PaceAnswer, OfStatus) {
    const std::pair<int, PaceAnswer> cases[] = {{200, PaceAnswer::Good},   {206, PaceAnswer::Good},
                                                {429, PaceAnswer::Wait},   {503, PaceAnswer::Wait},
                                                {404, PaceAnswer::Failed}, {500, PaceAnswer::Failed},
                                                {0, PaceAnswer::Failed}};
    for (auto [status, answer] : cases) {
        EXPECT_EQ(paceAnswerOfStatus(status), answer) << status;
    }
}

TEST(SitePace, HonoursRetryAfterAndCountsTheSecondsDown) {
    HandClock clock;
    SitePace pace({}, clock.fn(), [] { return 0.0; });
    EXPECT_EQ(pace.pauseStatusText(), "");
    pace.record("a.test", PaceAnswer::Wait, "30");
    EXPECT_EQ(pace.pauseSecondsLeft(), 30);
    EXPECT_EQ(pace.pauseStatusText(), "网站要求暂停30秒");
    clock.now += 9500ms;
    EXPECT_EQ(pace.pauseStatusText(), "网站要求暂停21秒");  // rounded up
    clock.now += 20500ms;
    EXPECT_EQ(pace.pauseSecondsLeft(), 0);
    EXPECT_FALSE(pace.pausedUntil());
    EXPECT_EQ(pace.pauseStatusText(), "");
}

TEST(SitePace, TheWholeQueueWaitsForTheLongestHost) {
    HandClock clock;
    SitePace pace({}, clock.fn(), [] { return 0.0; });
    pace.record("a.test", PaceAnswer::Wait, "10");
    pace.record("b.test", PaceAnswer::Wait, "30");
    pace.record("a.test", PaceAnswer::Good);
    ASSERT_TRUE(pace.pausedUntil());
    EXPECT_EQ(*pace.pausedUntil(), T0 + 30s);
}

TEST(SitePace, AFarRetryAfterIsCutToTheLongestPause) {
    HandClock clock;
    PaceLimits limits;
    limits.longestPause = 600s;
    SitePace pace(limits, clock.fn(), [] { return 0.0; });
    pace.record("a.test", PaceAnswer::Wait, "Thu, 21 Oct 2016 07:28:00 GMT");
    EXPECT_EQ(pace.pauseSecondsLeft(), 600);
}

// Each wait arrives after the previous pause ended; the pause it starts, in milliseconds.
TEST(SitePace, BacksOffExponentiallyWithJitterWithoutRetryAfter) {
    struct Case {
        const char* name;
        double jitter;
        std::vector<long long> pauses;
    };
    const Case cases[] = {
        {"no jitter: half the doubling base", 0.0, {500, 1000, 2000, 4000, 5000, 5000}},
        {"half jitter: three quarters of the base", 0.5, {750, 1500, 3000, 6000, 7500, 7500}},
    };
    for (const auto& c : cases) {
        HandClock clock;
        PaceLimits limits;
        limits.maxBackOff = 10s;
        SitePace pace(limits, clock.fn(), [&] { return c.jitter; });
        for (long long expected : c.pauses) {
            pace.record("a.test", PaceAnswer::Wait);
            ASSERT_TRUE(pace.pausedUntil()) << c.name;
            EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(*pace.pausedUntil() - clock.now)
                          .count(),
                      expected)
                << c.name;
            clock.now = *pace.pausedUntil();
        }
    }
}

TEST(SitePace, AGoodAnswerStartsTheBackOffAgain) {
    HandClock clock;
    SitePace pace({}, clock.fn(), [] { return 0.0; });
    pace.record("a.test", PaceAnswer::BlockPage);
    clock.now += 1s;
    pace.record("a.test", PaceAnswer::BlockPage);
    EXPECT_EQ(*pace.pausedUntil() - clock.now, 1000ms);
    clock.now += 2s;
    pace.record("a.test", PaceAnswer::Good);
    pace.record("a.test", PaceAnswer::Wait);
    EXPECT_EQ(*pace.pausedUntil() - clock.now, 500ms);
}

TEST(SitePace, HalvesOnceOnWaitsAndClimbsOneStepPerRoundOfGoodAnswers) {
    HandClock clock;
    PaceLimits limits;
    limits.startAtOnce = 8;
    limits.maxAtOnce = 6;  // the start is kept inside the limits
    SitePace pace(limits, clock.fn(), [] { return 0.0; });
    EXPECT_EQ(pace.atOnce("a.test"), 6);
    pace.record("a.test", PaceAnswer::Wait, "5");
    EXPECT_EQ(pace.atOnce("a.test"), 3);
    // Answers to requests already under way when the pause began do not halve again.
    pace.record("a.test", PaceAnswer::Wait, "5");
    pace.record("a.test", PaceAnswer::BlockPage);
    EXPECT_EQ(pace.atOnce("a.test"), 3);
    clock.now += 6s;
    pace.record("a.test", PaceAnswer::Wait, "1");
    EXPECT_EQ(pace.atOnce("a.test"), 1);
    clock.now += 2s;
    pace.record("a.test", PaceAnswer::Wait, "1");
    EXPECT_EQ(pace.atOnce("a.test"), 1);  // never below the minimum
    EXPECT_EQ(pace.atOnce("b.test"), 6);  // other hosts untouched

    // One more at once after as many good answers in a row as there are captures at once.
    const std::pair<int, int> climb[] = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 6}};
    for (auto [goods, after] : climb) {
        for (int i = 0; i < goods - 1; ++i) {
            pace.record("a.test", PaceAnswer::Good);
        }
        pace.record("a.test", PaceAnswer::Failed);  // neither up nor down, nor breaks the row
        pace.record("a.test", PaceAnswer::Good);
        EXPECT_EQ(pace.atOnce("a.test"), after) << goods;
    }
}

TEST(SitePace, StartsFromWhatWasLearnedAndHandsItBack) {
    HandClock clock;
    SitePace pace({}, clock.fn(), [] { return 0.0; });
    pace.learn("a.test", {3, 4000ms});
    EXPECT_EQ(pace.atOnce("a.test"), 3);
    pace.record("a.test", PaceAnswer::Wait);
    EXPECT_EQ(*pace.pausedUntil() - clock.now, 2000ms);
    const LearnedPace learned = pace.learned("a.test");
    EXPECT_EQ(learned.atOnce, 1);
    EXPECT_EQ(learned.backOff, 4000ms);

    const LearnedPace fresh = pace.learned("new.test");
    EXPECT_EQ(fresh.atOnce, PaceLimits{}.startAtOnce);
    EXPECT_EQ(fresh.backOff, 0ms);
}

// Not spaced until a wait; then half the rate that went through, climbing one a second per second.
TEST(SitePace, SpacesCapturesAfterAWaitAndClimbsBackSlowly) {
    HandClock clock;
    SitePace pace({}, clock.fn(), [] { return 0.0; });
    pace.started("a.test");
    EXPECT_EQ(pace.nextStart("a.test"), PaceTime{});
    for (int i = 0; i < 20; ++i) {
        pace.record("a.test", PaceAnswer::Good);
    }
    pace.record("a.test", PaceAnswer::Wait, "1");
    // Answers to requests already under way still come in during the pause and count.
    for (int i = 0; i < 5; ++i) {
        pace.record("a.test", PaceAnswer::Good);
    }
    EXPECT_EQ(pace.nextStart("a.test"), T0 + 1s);     // not before the pause ends
    EXPECT_EQ(pace.learned("a.test").spacing, 45ms);  // 90 % of the 25 a second that went through
    clock.now += 1s;
    pace.started("a.test");
    EXPECT_DOUBLE_EQ(pace.spacingMs("a.test"), 80.0);  // half of them from the pause's end
    EXPECT_EQ(pace.nextStart("a.test"), T0 + 1080ms);
    // About one more a second per second of good answers: 12.5 a second for a second, then 13.4.
    for (int i = 0; i < 12; ++i) {
        pace.record("a.test", PaceAnswer::Good);
    }
    EXPECT_NEAR(1000.0 / pace.spacingMs("a.test"), 13.4, 0.1);
    // Waits double the spacing and never go past a minute.
    for (int i = 0; i < 20; ++i) {
        clock.now += 2min;
        pace.record("a.test", PaceAnswer::Wait, "1");
    }
    EXPECT_DOUBLE_EQ(pace.spacingMs("a.test"), 60000.0);
}

TEST(SitePace, PastTheLearnedRateItClimbsTenTimesSlower) {
    HandClock clock;
    SitePace pace({}, clock.fn(), [] { return 0.0; });
    pace.learn("a.test", {4, 0ms, 50ms});
    EXPECT_DOUBLE_EQ(pace.spacingMs("a.test"), 50.0);
    for (int i = 0; i < 20; ++i) {
        pace.record("a.test", PaceAnswer::Good);
    }
    EXPECT_NEAR(1000.0 / pace.spacingMs("a.test"), 20.1, 0.01);
    EXPECT_EQ(pace.learned("a.test").spacing, 50ms);
}

}  // namespace
}  // namespace tomewick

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
        // Far ahead: read as the ceiling, never past the clock's range.
        {"Fri, 31 Dec 9999 23:59:59 GMT", 86400},
        {"Sat, 01 Jan 2263 00:00:00 GMT", 86400},
        {"Thu, 01 Jan 2260 00:00:00 GMT", 86400},
        {"99999999999999999999", 86400},
        {"172800", 86400},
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
    for (const char* far : {"Thu, 21 Oct 2016 07:28:00 GMT", "Fri, 31 Dec 9999 23:59:59 GMT"}) {
        HandClock clock;
        PaceLimits limits;
        limits.longestPause = 600s;
        SitePace pace(limits, clock.fn(), [] { return 0.0; });
        pace.record("a.test", PaceAnswer::Wait, far);
        EXPECT_EQ(pace.pauseSecondsLeft(), 600) << far;
    }
}

// A 500, a reset, a time-out or an empty page is no request to slow down.
TEST(SitePace, FailuresNeitherSlowDownNorPause) {
    HandClock clock;
    SitePace pace({}, clock.fn(), [] { return 0.0; });
    for (int i = 0; i < 50; ++i) {
        pace.record("a.test", PaceAnswer::Failed);
    }
    EXPECT_EQ(pace.atOnce("a.test"), PaceLimits{}.startAtOnce);
    EXPECT_EQ(pace.spacingMs("a.test"), 0.0);
    EXPECT_FALSE(pace.pausedUntil());
    EXPECT_EQ(pace.refusalsInRow("a.test"), 0);
}

// One 429 without Retry-After among good answers: no pause, nothing halved, and the spacing it
// brings is at the rate the good answers showed, gone again after a few good answers.
TEST(SitePace, ALoneRefusalNeitherPausesNorHalvesAndGoodAnswersClimbBack) {
    HandClock clock;
    PaceLimits limits;
    limits.startAtOnce = 16;
    limits.maxAtOnce = 16;
    SitePace pace(limits, clock.fn(), [] { return 0.0; });
    for (int i = 0; i < 600; ++i) {
        pace.record("a.test", PaceAnswer::Good);
        clock.now += 2ms;  // 500 a second
    }
    pace.record("a.test", PaceAnswer::Wait);
    EXPECT_FALSE(pace.pausedUntil());
    EXPECT_EQ(pace.atOnce("a.test"), 16);
    EXPECT_EQ(pace.refusalsInRow("a.test"), 1);
    EXPECT_NEAR(pace.spacingMs("a.test"), 2.0, 0.01);  // the 500 a second of the last second
    for (int i = 0; i < 20; ++i) {
        pace.record("a.test", PaceAnswer::Good);
    }
    EXPECT_EQ(pace.spacingMs("a.test"), 0.0);
    EXPECT_EQ(pace.refusalsInRow("a.test"), 0);
}

// Each wait arrives after the previous pause ended; the pause it starts, in milliseconds.
TEST(SitePace, BacksOffExponentiallyWithJitterWithoutRetryAfter) {
    struct Case {
        const char* name;
        double jitter;
        std::vector<long long> pauses;
    };
    // The first two refusals pause nothing; from the third in a row the back-off doubles.
    const Case cases[] = {
        {"no jitter: half the doubling base", 0.0, {0, 0, 500, 1000, 2000, 4000, 5000, 5000}},
        {"half jitter: three quarters of the base", 0.5, {0, 0, 750, 1500, 3000, 6000, 7500, 7500}},
    };
    for (const auto& c : cases) {
        HandClock clock;
        PaceLimits limits;
        limits.maxBackOff = 10s;
        SitePace pace(limits, clock.fn(), [&] { return c.jitter; });
        for (long long expected : c.pauses) {
            if (expected == 0) {
                pace.record("a.test", PaceAnswer::Wait);
                EXPECT_FALSE(pace.pausedUntil()) << c.name;
                continue;
            }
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
    for (int i = 0; i < 4; ++i) {
        pace.record("a.test", PaceAnswer::BlockPage);
        clock.now += 1s;
    }
    clock.now -= 1s;
    EXPECT_EQ(*pace.pausedUntil() - clock.now, 1000ms);
    EXPECT_EQ(pace.refusalsInRow("a.test"), 4);
    clock.now += 2s;
    pace.record("a.test", PaceAnswer::Good);
    EXPECT_EQ(pace.refusalsInRow("a.test"), 0);
    pace.record("a.test", PaceAnswer::Wait);
    pace.record("a.test", PaceAnswer::Wait);
    EXPECT_FALSE(pace.pausedUntil());
    pace.record("a.test", PaceAnswer::Wait);
    EXPECT_EQ(*pace.pausedUntil() - clock.now, 500ms);
}

// Parallel answers of a site that refuses one request in eleven and fails one in five whatever the
// pace bring three refusals with only failures between; one over its limit refuses most requests.
TEST(SitePace, BacksOffOnlyWhenRefusalsAreMostOfTheLatestAnswers) {
    struct Case {
        const char* name;
        const char* answers;  // after 40 good ones: G good, R refused, F failed
        bool backsOff;
    };
    const Case cases[] = {
        {"refusals among failures", "RFFRFRFFGGRFRFFR", false},
        {"refusals among good answers", "RGGRGGRGGR", false},
        {"over the limit", "GGRRRRRRRRRR", true},
        {"over the limit, failing too", "RFRRFRRRRRRR", true},
    };
    for (const auto& c : cases) {
        HandClock clock;
        PaceLimits limits;
        limits.startAtOnce = 32;
        limits.maxAtOnce = 32;
        SitePace pace(limits, clock.fn(), [] { return 0.0; });
        for (int i = 0; i < 40; ++i) {
            pace.record("a.test", PaceAnswer::Good);
            clock.now += 2ms;
        }
        bool paused = false;
        for (const char* a = c.answers; *a; ++a) {
            pace.record("a.test", *a == 'G'   ? PaceAnswer::Good
                                  : *a == 'R' ? PaceAnswer::Wait
                                              : PaceAnswer::Failed);
            paused = paused || pace.pausedUntil().has_value();
            clock.now += 2ms;
        }
        EXPECT_EQ(paused, c.backsOff) << c.name;
        EXPECT_EQ(pace.atOnce("a.test") < 32, c.backsOff) << c.name;
    }
}

TEST(SitePace, HalvesOnRefusalsInARowAndClimbsOnEachGoodAnswer) {
    HandClock clock;
    PaceLimits limits;
    limits.startAtOnce = 8;
    limits.maxAtOnce = 6;  // the start is kept inside the limits
    SitePace pace(limits, clock.fn(), [] { return 0.0; });
    EXPECT_EQ(pace.atOnce("a.test"), 6);
    pace.record("a.test", PaceAnswer::Wait, "5");
    EXPECT_EQ(pace.atOnce("a.test"), 6);  // one refusal alone halves nothing
    // Answers to requests already under way when the pause began count once.
    pace.record("a.test", PaceAnswer::Wait, "5");
    pace.record("a.test", PaceAnswer::BlockPage);
    EXPECT_EQ(pace.atOnce("a.test"), 6);
    EXPECT_EQ(pace.refusalsInRow("a.test"), 1);
    clock.now += 6s;
    pace.record("a.test", PaceAnswer::Wait, "1");
    EXPECT_EQ(pace.atOnce("a.test"), 6);  // two in a row halve nothing either
    clock.now += 2s;
    pace.record("a.test", PaceAnswer::Wait, "1");
    EXPECT_EQ(pace.atOnce("a.test"), 3);
    clock.now += 2s;
    pace.record("a.test", PaceAnswer::Wait, "1");
    EXPECT_EQ(pace.atOnce("a.test"), 1);
    clock.now += 2s;
    pace.record("a.test", PaceAnswer::Wait, "1");
    EXPECT_EQ(pace.atOnce("a.test"), 1);  // never below the minimum
    EXPECT_EQ(pace.atOnce("b.test"), 6);  // other hosts untouched
    EXPECT_EQ(pace.refusalsInRow("a.test"), 5);

    // One more at once for each good answer; failures neither raise nor break it.
    const int climb[] = {2, 3, 4, 5, 6, 6};
    for (int after : climb) {
        pace.record("a.test", PaceAnswer::Failed);
        pace.record("a.test", PaceAnswer::Good);
        EXPECT_EQ(pace.atOnce("a.test"), after);
    }
    pace.forgiveRefusals();
    EXPECT_EQ(pace.refusalsInRow("a.test"), 0);
}

TEST(SitePace, StartsFromWhatWasLearnedAndHandsItBack) {
    HandClock clock;
    SitePace pace({}, clock.fn(), [] { return 0.0; });
    pace.learn("a.test", {3, 4000ms});
    EXPECT_EQ(pace.atOnce("a.test"), 3);
    for (int i = 0; i < 3; ++i) {
        pace.record("a.test", PaceAnswer::Wait);
    }
    EXPECT_EQ(*pace.pausedUntil() - clock.now, 2000ms);
    const LearnedPace learned = pace.learned("a.test");
    EXPECT_EQ(learned.atOnce, 1);
    EXPECT_EQ(learned.backOff, 4000ms);

    const LearnedPace fresh = pace.learned("new.test");
    EXPECT_EQ(fresh.atOnce, PaceLimits{}.startAtOnce);
    EXPECT_EQ(fresh.backOff, 0ms);
}

// Not spaced until a refusal; then at the rate the good answers show the site takes, raised by the
// answers that come in during the pause, probing gently past it.
TEST(SitePace, SpacesAtTheRateTheGoodAnswersShow) {
    HandClock clock;
    SitePace pace({}, clock.fn(), [] { return 0.0; });
    pace.started("a.test");
    EXPECT_EQ(pace.nextStart("a.test"), PaceTime{});
    clock.now = T0 - 10s;  // heard from long before, so the rate is judged over a whole second
    pace.record("a.test", PaceAnswer::Good);
    clock.now = T0;
    for (int i = 0; i < 20; ++i) {
        pace.record("a.test", PaceAnswer::Good);
    }
    pace.record("a.test", PaceAnswer::Wait, "1");
    EXPECT_EQ(pace.nextStart("a.test"), T0 + 1s);      // not before the pause ends
    EXPECT_DOUBLE_EQ(pace.spacingMs("a.test"), 50.0);  // the 20 a second that went through
    // Answers to requests already under way still come in during the pause: 25 a second went through.
    for (int i = 0; i < 5; ++i) {
        pace.record("a.test", PaceAnswer::Good);
    }
    EXPECT_DOUBLE_EQ(pace.spacingMs("a.test"), 40.0);
    EXPECT_EQ(pace.learned("a.test").spacing, 40ms);
    clock.now += 1s;
    pace.started("a.test");
    EXPECT_EQ(pace.nextStart("a.test"), T0 + 1040ms);
    // Past what the site said it takes: one more a second per five minutes of good answers.
    for (int i = 0; i < 3000; ++i) {
        pace.record("a.test", PaceAnswer::Good);
        clock.now += 40ms;
    }
    EXPECT_NEAR(1000.0 / pace.spacingMs("a.test"), 25.4, 0.01);
    // Refusals with nothing good in the window tell no rate: the spacing stays, the pauses slow it.
    const double spacing = pace.spacingMs("a.test");
    for (int i = 0; i < 20; ++i) {
        clock.now += 2min;
        pace.record("a.test", PaceAnswer::Wait, "1");
        EXPECT_EQ(*pace.pausedUntil() - clock.now, 1s);
    }
    EXPECT_DOUBLE_EQ(pace.spacingMs("a.test"), spacing);
}

// Refusals that do not follow the pace (a ban page every 13th answer, whatever the rate) cost a
// moment each: below the rate the site said it takes, good answers climb back 5 % each.
TEST(SitePace, BansThatDoNotFollowThePaceKeepItNearTheLimit) {
    HandClock clock;
    SitePace pace({}, clock.fn(), [] { return 0.0; });
    pace.learn("a.test", {4, 0ms, 25ms});  // 40 a second, as a Retry-After taught
    int answers = 0;
    for (int i = 0; i < 1300; ++i) {
        const PaceTime start = std::max(clock.now, pace.nextStart("a.test"));
        clock.now = start;
        pace.started("a.test");
        pace.record("a.test", ++answers % 13 == 0 ? PaceAnswer::BlockPage : PaceAnswer::Good);
    }
    const double seconds = std::chrono::duration<double>(clock.now - T0).count();
    EXPECT_GT(1300 / seconds, 38.0);
    EXPECT_FALSE(pace.pausedUntil());
    EXPECT_LE(pace.spacingMs("a.test"), 27.1);
}

// A site that answers every 3rd request 500 (before its limit counts it), every 5th a ban page served
// as 200 whatever the pace, and 429 with Retry-After: 1 beyond 4 requests a second: 6 requests a
// second pass, and 4 of 5 that pass are chapters. Neither the 500s nor the bans may cut the pace again
// and again; the spacing never grows past the second the site asks to wait.
TEST(SitePace, FailuresAndBansUnderARateLimitKeepThePaceTheLimitAllows) {
    HandClock clock;
    SitePace pace({}, clock.fn(), [] { return 0.0; });
    long long second = -1;
    int inSecond = 0, chapters = 0;
    double longestSpacing = 0;
    for (int n = 1; n <= 1200; ++n) {
        clock.now = std::max(clock.now, pace.nextStart("a.test"));
        if (auto until = pace.pausedUntil()) {
            clock.now = std::max(clock.now, *until);
        }
        const PaceTicket ticket = pace.started("a.test");
        const long long s = std::chrono::floor<std::chrono::seconds>(clock.now).time_since_epoch().count();
        if (n % 3 == 0) {
            pace.record("a.test", PaceAnswer::Failed, {}, ticket);
        } else if ((s == second ? ++inSecond : (second = s, inSecond = 1)) > 4) {
            pace.record("a.test", PaceAnswer::Wait, "1", ticket);
        } else if (n % 5 == 0) {
            pace.record("a.test", PaceAnswer::BlockPage, {}, ticket);
        } else {
            pace.record("a.test", PaceAnswer::Good, {}, ticket);
            ++chapters;
        }
        longestSpacing = std::max(longestSpacing, pace.spacingMs("a.test"));
    }
    const double seconds = std::chrono::duration<double>(clock.now - T0).count();
    EXPECT_GT(chapters / seconds, 2.5);  // 3.2 at best
    EXPECT_LE(longestSpacing, 1000.0);
}

// The first wait comes in while the answers of the first requests still arrive: they tell the rate
// over the second the slow-down judged, not over the longer window its new spacing would count.
TEST(SitePace, TheAnswersOfTheFirstBurstTellTheRateOverOneSecond) {
    HandClock clock;
    SitePace pace({}, clock.fn(), [] { return 0.0; });
    std::vector<PaceTicket> tickets;
    tickets.reserve(5);
    for (int i = 0; i < 5; ++i) {
        tickets.push_back(pace.started("a.test"));
    }
    pace.record("a.test", PaceAnswer::Wait, "1", tickets[0]);
    EXPECT_EQ(pace.spacingMs("a.test"), 0.0);  // nothing yet tells a rate
    for (int i = 1; i < 5; ++i) {
        pace.record("a.test", i == 2 ? PaceAnswer::Failed : PaceAnswer::Good, {},
                    tickets[static_cast<std::size_t>(i)]);
    }
    EXPECT_DOUBLE_EQ(pace.spacingMs("a.test"), 250.0);  // the 4 a second that went through
}

TEST(SitePace, PastTheLearnedRateItOnlyProbes) {
    HandClock clock;
    SitePace pace({}, clock.fn(), [] { return 0.0; });
    pace.learn("a.test", {4, 0ms, 50ms});
    EXPECT_DOUBLE_EQ(pace.spacingMs("a.test"), 50.0);
    for (int i = 0; i < 20; ++i) {
        pace.record("a.test", PaceAnswer::Good);
    }
    EXPECT_NEAR(1000.0 / pace.spacingMs("a.test"), 20.0033, 0.0001);
    EXPECT_EQ(pace.learned("a.test").spacing, 50ms);
}

}  // namespace
}  // namespace tomewick

// The pace learned per site against two demo sites on two ports of 127.0.0.1, on a virtual clock:
// what the strict one taught never slows the calm one, the pace never goes above Thread, and it is
// shown and forgotten on request.

#include <gtest/gtest.h>

#include "demo_site/demo_site.h"
#include "storage/program_folder.h"
#include "storage/site_pace_store.h"
#include "support/paced_capture.h"
#include "support/temp_dir.h"
#include "support/virtual_clock.h"
#include "tasks/capture_runner.h"

namespace tomewick::test {
namespace {

struct Site {
    VirtualClock& clock;
    demo::DemoSite site;
    int port = 0;
    Site(VirtualClock& c, int rate) : clock(c), site(options(c, rate)) { port = site.start(); }
    static demo::DemoOptions options(VirtualClock& c, int rate) {
        demo::DemoOptions o;
        o.bigChapters = 120;
        o.ratePerSecond = rate;
        o.retryAfterSeconds = 1;
        o.clock = [&c] { return c.steadyNow(); };
        return o;
    }
    std::string key() const { return "127.0.0.1:" + std::to_string(port); }
};

TEST(LearnedPace, TwoServersOnOneHostDoNotShareAPace) {
    VirtualClock clock;
    Site strict(clock, 10), calm(clock, 0);
    ASSERT_GT(strict.port, 0);
    ASSERT_GT(calm.port, 0);
    TempDir dir;
    const ProgramFolder folder = programFolderAt(dir.path());
    const PacedRun first = capturePaced(folder, storeBigBook(folder, strict.site.url("/"), 120, "严格", 0),
                                        strict.site, clock, 16);
    ASSERT_TRUE(first.runner->finished());
    ASSERT_GT(first.limited, 0);
    auto learned = loadSitePace(folder, "127.0.0.1", strict.port);
    ASSERT_TRUE(learned && learned->has_value());
    EXPECT_GT((*learned)->delayMs, 0);

    // The calm server on the other port starts at Thread, unspaced, and finishes without a wait.
    const std::int64_t id = storeBigBook(folder, calm.site.url("/"), 120, "宽松", 0);
    PacedRun second;
    {
        RunnerConfig config;
        config.folder = folder;
        config.taskId = id;
        config.mode = CAPTURE_MULTI;
        config.threads = 16;
        clock.drive(config, calm.site);
        second.runner = std::make_unique<CaptureRunner>(config, RunnerHooks{});
        ASSERT_TRUE(second.runner->load().ok());
    }
    const std::vector<PaceInUse> shown = second.runner->paceInUse();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].site, calm.key());
    EXPECT_EQ(shown[0].atOnce, 16);
    EXPECT_EQ(shown[0].spacingMs, 0);
    EXPECT_FALSE(shown[0].learned);
    const long long slept = clock.sleptMs();
    second.runner->autoCaptureAction();
    EXPECT_TRUE(second.runner->finished());
    EXPECT_EQ(clock.sleptMs(), slept);  // not one pause or spacing
    auto calmStored = loadSitePace(folder, "127.0.0.1", calm.port);
    ASSERT_TRUE(calmStored);
    if (calmStored->has_value()) {
        EXPECT_EQ((*calmStored)->threads, 0);
        EXPECT_EQ((*calmStored)->delayMs, 0);
    }
    // And the strict one's lesson is still its own.
    EXPECT_EQ((*loadSitePace(folder, "127.0.0.1", strict.port))->delayMs, (*learned)->delayMs);
}

// A stored pace above the Thread setting (learned under a higher one) never raises the captures at
// once above it; one below is where the next task starts, shown as learned, until it is forgotten.
TEST(LearnedPace, NeverAboveThreadShownAndForgotten) {
    VirtualClock clock;
    Site calm(clock, 0);
    TempDir dir;
    const ProgramFolder folder = programFolderAt(dir.path());
    struct Case {
        int stored, threads, startsAt;
        bool learned;
    };
    for (const Case& c : std::vector<Case>{{50, 4, 4, true}, {3, 8, 3, true}, {0, 6, 6, false}}) {
        ASSERT_TRUE(saveSitePace(folder, {"127.0.0.1", calm.port, c.stored, 0, {}, ""}));
        const std::int64_t id =
            storeBigBook(folder, calm.site.url("/"), 40, "书" + std::to_string(c.stored), 0);
        RunnerConfig config;
        config.folder = folder;
        config.taskId = id;
        config.mode = CAPTURE_MULTI;
        config.threads = c.threads;
        clock.drive(config, calm.site);
        CaptureRunner runner(config, RunnerHooks{});
        ASSERT_TRUE(runner.load().ok());
        const std::vector<PaceInUse> shown = runner.paceInUse();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].atOnce, c.startsAt) << c.stored;
        EXPECT_EQ(shown[0].learned, c.learned) << c.stored;
        const std::string text = paceInUseText(shown, true, c.threads);
        EXPECT_EQ(text.find("沿用上次学得的节奏") != std::string::npos, c.learned) << text;
        runner.autoCaptureAction();
        EXPECT_TRUE(runner.finished());
        EXPECT_LE(runner.maxLiveWorkers(), c.threads) << c.stored;
        for (const PaceInUse& p : runner.paceInUse()) {
            EXPECT_LE(p.atOnce, c.threads);
        }
    }
    // Forgotten: the next task starts at Thread again.
    ASSERT_TRUE(saveSitePace(folder, {"127.0.0.1", calm.port, 2, 500, {"请稍后"}, ""}));
    const std::int64_t id = storeBigBook(folder, calm.site.url("/"), 10, "忘记", 0);
    RunnerConfig config;
    config.folder = folder;
    config.taskId = id;
    config.threads = 8;
    clock.drive(config, calm.site);
    CaptureRunner runner(config, RunnerHooks{});
    ASSERT_TRUE(runner.load().ok());
    ASSERT_EQ(runner.paceInUse().at(0).atOnce, 2);
    auto forgotten = runner.resetPace();
    ASSERT_TRUE(forgotten) << forgotten.error();
    EXPECT_EQ(*forgotten, (std::vector<std::string>{calm.key()}));
    EXPECT_EQ(runner.paceInUse().at(0).atOnce, 8);
    EXPECT_EQ(runner.paceInUse().at(0).spacingMs, 0);
    EXPECT_FALSE(runner.paceInUse().at(0).learned);
    auto stored = loadSitePace(folder, "127.0.0.1", calm.port);
    ASSERT_TRUE(stored && stored->has_value());
    EXPECT_EQ((*stored)->threads, 0);
    EXPECT_EQ((*stored)->signatures, (std::vector<std::string>{"请稍后"}));
}

TEST(LearnedPace, TheSiteOfAnAddressIsItsHostAndPort) {
    struct Case {
        std::string url, key;
    };
    for (const Case& c : std::vector<Case>{{"http://A.test/1.html", "a.test:80"},
                                           {"https://a.test/1.html", "a.test:443"},
                                           {"http://a.test:8080/1.html", "a.test:8080"},
                                           {"http://127.0.0.1:8123/big/1.html", "127.0.0.1:8123"},
                                           {"http://user@a.test:81/x", "a.test:81"},
                                           {"http://a.test?x=1", "a.test:80"},
                                           {"http://[::1]:8000/1.html", "[::1]:8000"},
                                           {"http://[::1]/1.html", "[::1]:80"},
                                           {"", ""}}) {
        EXPECT_EQ(paceHostOf(c.url), c.key) << c.url;
        if (!c.key.empty()) {
            const PaceSite site = paceSiteOf(c.key);
            EXPECT_EQ(site.host + ":" + std::to_string(site.port), c.key);
        }
    }
}

TEST(LearnedPace, TheLineShown) {
    struct Case {
        std::vector<PaceInUse> sites;
        bool polite;
        std::string text;
    };
    const PaceInUse learned{"a.test:80", 3, 32, 250, true};
    const PaceInUse plain{"b.test:8080", 32, 32, 0, false};
    const std::vector<Case> cases = {
        {{}, false, "礼貌捕获已关闭：按线程设置同时下载32章"},
        {{}, true, "网站节奏：按线程设置同时下载32章"},
        {{plain}, true, "网站节奏 b.test:8080：同时32章（线程设置）"},
        {{learned}, true, "网站节奏 a.test:80：同时3章（线程设置32），每章间隔250毫秒，沿用上次学得的节奏"},
        {{plain, learned, plain},
         true,
         "网站节奏 b.test:8080：同时32章（线程设置）；a.test:80：同时3章（线程设置32），每章间隔250毫秒，"
         "沿用上次学得的节奏；另有1个网站"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paceInUseText(c.sites, c.polite, 32), c.text);
    }
}

}  // namespace
}  // namespace tomewick::test

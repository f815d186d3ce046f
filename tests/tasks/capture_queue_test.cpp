// Captures queued ahead of the workers: a pause leaves the chapters no worker took pending, and a
// site that slows the pace down holds back what was queued before it did.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "support/virtual_clock.h"
#include "task_fixture.h"
#include "tasks/capture_runner.h"

namespace tomewick::test {
namespace {

int chapterOf(const std::string& url) {
    return std::stoi(url.substr(url.rfind('/') + 1));
}

struct Queue {
    TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());
    std::int64_t taskId = 0;
    std::shared_ptr<FakeCapture> fake = std::make_shared<FakeCapture>();
    VirtualClock clock;
    RunnerConfig config;
    RunnerHooks hooks;
    std::unique_ptr<CaptureRunner> runner;

    Queue(int chapters, int threads, bool polite) {
        taskId = storeRunnerTask(folder, chapters);
        config.folder = folder;
        config.taskId = taskId;
        config.mode = CAPTURE_MULTI;
        config.threads = threads;
        config.pumpIntervalMs = 5;
        config.clock = clock.runnerClock();
        config.polite = PoliteOptions{polite, {}};
        auto fakeRef = fake;
        config.capture = [fakeRef](const std::string& u, const CaptureRequest& r, int t, int n,
                                   const ChapterGate& gate,
                                   CaptureAnswer& answer) { return (*fakeRef)(u, r, t, n, gate, answer); };
        // Long enough to pass the checks' shortest chapter.
        fake->textOf = [](const std::string& url) {
            std::string text = "\n";
            for (int k = 0; k < 30; ++k) {
                text += "第" + std::to_string(chapterOf(url)) + "章的正文第" + std::to_string(k) + "句。";
            }
            return text;
        };
    }
    CaptureRunner& make() {
        runner = std::make_unique<CaptureRunner>(config, hooks);
        EXPECT_TRUE(runner->load().ok());
        return *runner;
    }
};

TEST(CaptureQueue, APauseLeavesTheChaptersNoWorkerTookPending) {
    struct Case {
        int threads;
        bool polite;
    };
    for (const Case c : {Case{1, false}, Case{1, true}, Case{4, false}, Case{4, true}}) {
        SCOPED_TRACE(testing::Message() << "Thread " << c.threads << (c.polite ? ", polite" : ""));
        constexpr int kChapters = 60;
        Queue q(kChapters, c.threads, c.polite);
        q.fake->during = [](const std::string&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        CaptureRunner* runner = nullptr;
        int shown = 0;
        q.hooks.progress = [&](double, const std::string&) {
            if (++shown == 10 && runner) {
                runner->stop();
            }
        };
        auto& r = q.make();
        runner = &r;
        r.multithreadingStart(0);
        ASSERT_FALSE(r.running());
        const auto calls = q.fake->calls();
        const std::set<std::string> captured(calls.begin(), calls.end());
        EXPECT_EQ(captured.size(), calls.size());  // none twice
        std::size_t complete = 0;
        for (const auto& row : r.rows()) {
            complete += row.complete ? 1 : 0;
        }
        // Every capture that ran is complete; every chapter that did not run is pending.
        EXPECT_EQ(complete, calls.size());
        EXPECT_EQ(complete + r.pendingIds().size(), static_cast<std::size_t>(kChapters));
        EXPECT_LT(complete, static_cast<std::size_t>(kChapters));

        runner = nullptr;
        r.multithreadingStart(0);
        EXPECT_TRUE(r.finished());
        EXPECT_EQ(q.fake->calls().size(), static_cast<std::size_t>(kChapters));
        EXPECT_LE(r.maxLiveWorkers(), c.threads);
    }
}

TEST(CaptureQueue, ASiteThatAsksToWaitHoldsBackWhatWasQueuedBeforeIt) {
    constexpr int kThreads = 4;
    constexpr int kChapters = 24;
    Queue q(kChapters, kThreads, true);
    std::mutex mutex;
    std::vector<std::pair<int, PaceTime>> starts;  // chapter, virtual time, in the order begun
    std::size_t refusedAt = 0;
    q.fake->during = [&](const std::string& url) {
        {
            std::lock_guard lock(mutex);
            starts.emplace_back(chapterOf(url), q.clock.now());
        }
        // The others are still busy when chapter 3 is refused at once.
        if (chapterOf(url) != 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    std::atomic<int> asked{0};
    q.fake->statusOf = [&](const std::string& url, std::string& retryAfter) -> long {
        if (chapterOf(url) == 3 && asked++ == 0) {
            std::lock_guard lock(mutex);
            refusedAt = starts.size();
            retryAfter = "3";
            return 429;
        }
        return 200;
    };
    auto& r = q.make();
    const PaceTime begun = q.clock.now();
    r.autoCaptureAction();
    EXPECT_TRUE(r.finished());
    EXPECT_EQ(q.fake->calls().size(), static_cast<std::size_t>(kChapters + 1));
    // Beyond the first captures of the threads, none started before the site's three seconds were over.
    int early = 0;
    for (std::size_t i = refusedAt; i < starts.size(); ++i) {
        early += starts[i].first > kThreads && starts[i].second < begun + std::chrono::seconds(3) ? 1 : 0;
    }
    EXPECT_EQ(early, 0);
    EXPECT_GE(q.clock.sleptMs(), 3000);
}

}  // namespace
}  // namespace tomewick::test

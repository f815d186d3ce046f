// The runner's polite capture on a virtual clock: pauses a site asks for, block pages and junk
// refused and retried, the integrity report before the output, and the pace learned per site.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "storage/settings.h"
#include "storage/site_pace_store.h"
#include "support/virtual_clock.h"
#include "task_fixture.h"
#include "tasks/capture_runner.h"
#include "tasks/integrity_text.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

int chapterOf(const std::string& url) {
    const auto slash = url.rfind('/');
    return std::stoi(url.substr(slash + 1));
}

std::string realText(int i) {
    std::string text = "\n";
    for (int k = 0; k < 30; ++k) {
        text += "这是第" + std::to_string(i) + "章的正文第" + std::to_string(k) + "句。";
    }
    return text;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Polite {
    TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());
    std::int64_t taskId = 0;
    std::shared_ptr<FakeCapture> fake = std::make_shared<FakeCapture>();
    VirtualClock clock;
    RunnerConfig config;
    RunnerHooks hooks;
    std::vector<PauseEvent> pauses;
    std::unique_ptr<CaptureRunner> runner;

    explicit Polite(int chapters, int threads = 4) {
        taskId = storeRunnerTask(folder, chapters);
        config.folder = folder;
        config.taskId = taskId;
        config.mode = CAPTURE_MULTI;
        config.threads = threads;
        config.pumpIntervalMs = 5;
        config.clock = clock.runnerClock();
        auto fakeRef = fake;
        config.capture = [fakeRef](const std::string& u, const CaptureRequest& r, int t, int n,
                                   const ChapterGate& gate,
                                   CaptureAnswer& answer) { return (*fakeRef)(u, r, t, n, gate, answer); };
        fake->textOf = [](const std::string& url) { return realText(chapterOf(url)); };
        hooks.paused = [this](const PauseEvent& e) { pauses.push_back(e); };
    }
    CaptureRunner& make() {
        runner = std::make_unique<CaptureRunner>(config, hooks);
        EXPECT_TRUE(runner->load().ok());
        return *runner;
    }
    std::string fileOf(std::size_t row) const {
        return readAll(fs::path(runner->saveFolder()) / runner->rows()[row].filename);
    }
};

TEST(PoliteCapture, RetryAfterPausesTheWholeQueueAndCountsDown) {
    Polite p(12);
    std::atomic<int> asked{0};
    p.fake->statusOf = [&](const std::string& url, std::string& retryAfter) -> long {
        if (chapterOf(url) == 5 && asked++ == 0) {
            retryAfter = "3";
            return 429;
        }
        return 200;
    };
    auto& r = p.make();
    r.autoCaptureAction();
    EXPECT_TRUE(r.finished());
    ASSERT_GE(p.pauses.size(), 4u);
    std::vector<long long> seconds;
    for (const auto& e : p.pauses) {
        seconds.push_back(e.secondsLeft);
    }
    EXPECT_EQ(seconds, (std::vector<long long>{3, 2, 1, 0}));
    EXPECT_EQ(p.pauses.front().text, "网站要求暂停3秒");
    EXPECT_EQ(p.pauses.front().host, "127.0.0.1:1");
    EXPECT_EQ(p.pauses.back().text, "");
    EXPECT_GE(p.clock.sleptMs(), 3000);  // waited on the virtual clock, not the real one
    // Nothing was started while the site asked to wait: the captures after the 429 came 3 s later.
    EXPECT_EQ(p.fake->calls().size(), 13u);
}

TEST(PoliteCapture, BlockPagesAndAdsAreRefusedRetriedAndReported) {
    Polite p(20);
    std::mutex m;
    std::set<int> served;
    p.fake->textOf = [&](const std::string& url) {
        const int i = chapterOf(url);
        std::lock_guard lock(m);
        const bool first = served.insert(i).second;
        if (first && i == 4) {
            return std::string("\n访问太频繁，请稍后再试");
        }
        if (first && (i == 9 || i == 15)) {
            return std::string("\n本章正在手打中，请稍后刷新。");
        }
        return realText(i);
    };
    auto& r = p.make();
    r.autoCaptureAction();
    ASSERT_TRUE(r.finished()) << r.lastOutputError();
    EXPECT_EQ(r.passesRun(), 2);
    EXPECT_EQ(r.rejectedCount(ChapterRejection::BlockPage), 1);
    EXPECT_EQ(r.rejectedCount(ChapterRejection::TooShort), 2);
    for (std::size_t row = 0; row < r.rows().size(); ++row) {
        const std::string text = p.fileOf(row);
        EXPECT_EQ(text.find("访问太频繁"), std::string::npos) << row;
        EXPECT_EQ(text.find("手打中"), std::string::npos) << row;
    }
    const IntegrityReport report = r.integrityReport();
    EXPECT_TRUE(report.clean());
    ASSERT_EQ(report.retried.size(), 3u);
    EXPECT_EQ(report.retried[0].index, 3);
    EXPECT_NE(report.retried[0].reasons.front().find("疑似封锁页面"), std::string::npos);
    EXPECT_EQ(report.retried[1].index, 8);
    EXPECT_NE(report.retried[1].reasons.front().find("内容过短"), std::string::npos);
    // A lone block page among good answers asks for no pause.
    EXPECT_TRUE(p.pauses.empty());
}

// A short text that comes back the same is kept and the book written unasked; once another chapter
// returns that text too it is no chapter's own, and the output waits for the user.
TEST(PoliteCapture, AShortChapterKeptIsWrittenUnlessAnotherChapterReturnsItToo) {
    struct Case {
        const char* name;
        bool shared, hook, answer, written;
    };
    const Case cases[] = {{"kept: written unasked", false, true, false, true},
                          {"shared, no hook: not written", true, false, false, false},
                          {"shared, user says no", true, true, false, false},
                          {"shared, user writes anyway", true, true, true, true}};
    for (const auto& c : cases) {
        Polite p(12, 1);
        std::string notice = "\n作者请假一天，明天两更。";
        // Chapter 12 fails first, then (when shared) returns chapter 10's text once, then its own.
        p.fake->failOnce.insert("http://127.0.0.1:1/c/12.html");
        std::atomic<int> visits12{0};
        p.fake->textOf = [&](const std::string& url) {
            const int i = chapterOf(url);
            if (i == 12 && visits12++ == 1 && c.shared) {
                return notice;
            }
            return i == 10 ? notice : realText(i);
        };
        int asked = 0;
        std::vector<std::int64_t> shown;
        if (c.hook) {
            p.hooks.confirmOutput = [&](const IntegrityReport& report) {
                ++asked;
                shown = report.toRecapture();
                return c.answer;
            };
        }
        auto& r = p.make();
        r.autoCaptureAction();
        EXPECT_EQ(r.finished(), c.written) << c.name;
        // Not complete when the book was not written, so it is taken again.
        EXPECT_EQ(r.rows()[9].complete, c.written) << c.name;
        EXPECT_EQ(r.pendingIds().size(), c.written ? 0u : 1u) << c.name;
        EXPECT_NE(p.fileOf(9).find("请假"), std::string::npos) << c.name;
        const IntegrityReport report = r.integrityReport();
        EXPECT_EQ(report.kept.size(), c.shared ? 0u : 1u) << c.name;
        EXPECT_EQ(report.toRecapture(), c.shared ? std::vector<std::int64_t>{9} : std::vector<std::int64_t>{})
            << c.name;
        EXPECT_EQ(report.suspiciouslyShort.size(), c.shared && c.written ? 1u : 0u) << c.name;
        if (c.hook) {
            EXPECT_EQ(asked, c.shared ? 1 : 0) << c.name;
            EXPECT_EQ(shown, c.shared ? std::vector<std::int64_t>{9} : std::vector<std::int64_t>{}) << c.name;
        }
        auto task = loadTask(p.folder, p.taskId);
        ASSERT_TRUE(task.ok());
        EXPECT_EQ(!task->filename.empty(), c.written) << c.name;
        if (!c.written) {
            EXPECT_NE(r.lastOutputError().find("完整性检查未通过"), std::string::npos) << c.name;
        }
        const auto lines = integrityReportLines(report, {r.rows()[9].title});
        ASSERT_FALSE(lines.empty());
    }
}

TEST(PoliteCapture, ThePaceLearnedIsStoredAndIsTheNextTaskStart) {
    Polite p(60, 16);
    std::atomic<int> n{0};
    p.fake->statusOf = [&](const std::string&, std::string& retryAfter) -> long {
        // The first burst goes over the site's limit.
        if (++n % 10 == 0 && n < 40) {
            retryAfter = "1";
            return 429;
        }
        return 200;
    };
    auto& r = p.make();
    r.autoCaptureAction();
    ASSERT_TRUE(r.finished());
    auto stored = loadSitePace(p.folder, "127.0.0.1", 1);
    ASSERT_TRUE(stored.ok());
    ASSERT_TRUE(stored->has_value());
    const SitePaceRecord learned = **stored;
    // Lone refusals among good answers halve nothing: the site held us to no fewer than Thread, so
    // Thread decides next time too.
    EXPECT_EQ(learned.threads, 0);
    EXPECT_GT(learned.delayMs, 0);

    // The next task on that site starts there: no more captures at once than learned.
    Polite next(30, 16);
    next.folder = p.folder;
    SampleTask book;
    book.name = "第二本";
    book.url = "http://127.0.0.1:1/c/";
    book.chapters = 30;
    book.rules = makeRuleList(RuleSet{}, "UTF-8", "UTF-8");
    next.taskId = storeSampleTask(p.folder, book).valueOr(0);
    next.config.folder = p.folder;
    next.config.taskId = next.taskId;
    next.fake->during = [](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    auto& second = next.make();
    second.autoCaptureAction();
    EXPECT_TRUE(second.finished());
    const std::vector<int> live = next.fake->concurrency();
    ASSERT_FALSE(live.empty());
    EXPECT_LE(*std::max_element(live.begin(), live.end()), 16);
    EXPECT_GE(next.clock.sleptMs(), 29 * learned.delayMs * 9 / 10);  // spaced from the first capture on
}

TEST(PoliteCapture, TurnedOffTheRunnerCapturesAsTold) {
    Polite p(8);
    p.config.polite = PoliteOptions{false, {}};
    p.fake->textOf = [](const std::string& url) {
        return chapterOf(url) == 3 ? std::string("\n访问太频繁，请稍后再试") : realText(chapterOf(url));
    };
    auto& r = p.make();
    r.autoCaptureAction();
    EXPECT_TRUE(r.finished());
    EXPECT_FALSE(r.politeEnabled());
    EXPECT_NE(p.fileOf(2).find("访问太频繁"), std::string::npos);
    EXPECT_EQ(r.rejectedCount(), 0);
    EXPECT_EQ(p.clock.sleptMs(), 0);
    auto stored = loadSitePace(p.folder, "127.0.0.1", 1);
    ASSERT_TRUE(stored.ok());
    EXPECT_FALSE(stored->has_value());
}

TEST(PoliteCapture, UserSignaturesFromTheSettingsRefuseTheirPages) {
    Polite p(8);
    Settings s = loadSettings(p.folder);
    s.BlockSignatures = "您的IP已被限制";
    ASSERT_TRUE(saveSettings(p.folder, s));
    std::atomic<int> asked{0};
    p.fake->textOf = [&](const std::string& url) {
        return chapterOf(url) == 2 && asked++ == 0 ? std::string("\n您的IP已被限制，请一小时后再来")
                                                   : realText(chapterOf(url));
    };
    auto& r = p.make();
    r.autoCaptureAction();
    EXPECT_TRUE(r.finished());
    EXPECT_EQ(r.rejectedCount(ChapterRejection::BlockPage), 1);
    EXPECT_EQ(p.fileOf(1).find("您的IP"), std::string::npos);
}

// A block page, then an ad page: two refusals of different kinds, so the ad is not kept as a short chapter.
TEST(PoliteCapture, OnlyARefusalOfTheSameKindKeepsASuspect) {
    Polite p(12);
    std::atomic<int> visits{0};
    p.fake->textOf = [&](const std::string& url) {
        const int i = chapterOf(url);
        if (i != 10) {
            return realText(i);
        }
        const int visit = visits++;
        return visit == 0   ? std::string("\n访问太频繁，请稍后再试")
               : visit == 1 ? std::string("\n本章正在手打中，请稍后刷新。")
                            : realText(i);
    };
    auto& r = p.make();
    r.autoCaptureAction();
    EXPECT_TRUE(r.finished()) << r.lastOutputError();
    EXPECT_EQ(visits.load(), 3);
    EXPECT_NE(p.fileOf(9).find("这是第10章的正文第29句。"), std::string::npos);
    EXPECT_EQ(p.fileOf(9).find("手打中"), std::string::npos);
    const IntegrityReport report = r.integrityReport();
    ASSERT_EQ(report.retried.size(), 1u);
    EXPECT_EQ(report.retried[0].reasons.size(), 2u);
}

// A resumed book: its complete chapters give the median and the texts a new one must not copy.
TEST(PoliteCapture, ChaptersAlreadyInTheBookSetTheMedianAndTheCopies) {
    Polite p(12);
    p.fake->textOf = [](const std::string& url) { return realText(chapterOf(url)); };
    auto& first = p.make();
    first.onCaptureSelectionChapters({0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, false);
    ASSERT_EQ(std::count_if(first.rows().begin(), first.rows().end(),
                            [](const RunnerRow& r) { return r.complete; }),
              9);
    // The rest: chapter 10 a short ad, chapter 11 a copy of chapter 2; both are refused at once.
    std::atomic<int> visits10{0}, visits11{0};
    p.fake->textOf = [&](const std::string& url) {
        const int i = chapterOf(url);
        if (i == 10 && visits10++ == 0) {
            return std::string("\n本章正在手打中，请稍后刷新。");
        }
        if (i == 11 && visits11++ == 0) {
            return realText(2);
        }
        return realText(i);
    };
    auto& r = p.make();
    r.autoCaptureAction();
    EXPECT_TRUE(r.finished()) << r.lastOutputError();
    EXPECT_EQ(r.rejectedCount(ChapterRejection::TooShort), 1);
    EXPECT_EQ(r.rejectedCount(ChapterRejection::SameAsAnother), 1);
    EXPECT_NE(p.fileOf(10).find("这是第11章的正文第0句。"), std::string::npos);
}

// Every page a block page: the pass gives up after PACE_GIVE_UP_REFUSALS refusals in a row, says so
// with the counts, runs no retry pass and leaves every chapter for the next run.
TEST(PoliteCapture, ASiteThatRefusesEveryPageIsGivenUp) {
    Polite p(30, 8);
    p.config.autoTry = 3;
    p.fake->textOf = [](const std::string&) { return std::string("\n访问太频繁，请稍后再试"); };
    std::vector<std::string> statuses;
    int finishes = 0;
    p.hooks.status = [&](const std::string& s) { statuses.push_back(s); };
    p.hooks.finish = [&] { ++finishes; };
    auto& r = p.make();
    r.autoCaptureAction();
    EXPECT_FALSE(r.finished());
    EXPECT_EQ(r.passesRun(), 1);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(r.pendingIds().size(), 30u);
    ASSERT_FALSE(statuses.empty());
    EXPECT_NE(statuses.back().find("网站持续拒绝访问，已停止本次下载（127.0.0.1:1连续拒绝10次"),
              std::string::npos)
        << statuses.back();
    EXPECT_NE(statuses.back().find("30个章节留待下次下载"), std::string::npos) << statuses.back();
    EXPECT_EQ(r.gaveUpReason().rfind("网站持续拒绝访问", 0), 0u);
    EXPECT_LE(p.fake->calls().size(), 30u);
    EXPECT_LT(p.clock.sleptMs(), std::chrono::milliseconds(PACE_PASS_PAUSE_CAP).count());
    auto counts = loadTaskCount(p.folder, p.taskId);
    ASSERT_TRUE(counts.ok());
    EXPECT_EQ(counts->complete, 0);
}

// A site that asks for an hour every time: the pauses of the pass stop at PACE_PASS_PAUSE_CAP.
TEST(PoliteCapture, ThePausesOfAPassAreCapped) {
    Polite p(6, 2);
    p.fake->statusOf = [](const std::string&, std::string& retryAfter) -> long {
        retryAfter = "3600";
        return 429;
    };
    auto& r = p.make();
    r.autoCaptureAction();
    EXPECT_FALSE(r.finished());
    EXPECT_EQ(r.passesRun(), 1);
    const long long cap = std::chrono::milliseconds(PACE_PASS_PAUSE_CAP).count();
    EXPECT_GE(p.clock.sleptMs(), cap);
    EXPECT_LE(p.clock.sleptMs(), cap + 1000);
    EXPECT_NE(r.gaveUpReason().find("本次共暂停600秒"), std::string::npos) << r.gaveUpReason();
}

// 503 with Retry-After: 1 on the first two visits of each page: every chapter comes in within the
// three passes, in seconds, and no countdown says less than the wait it stands for.
TEST(PoliteCapture, TwoRetryAftersPerPageEndInSeconds) {
    Polite p(8, 5);
    p.config.autoTry = 3;
    std::mutex m;
    std::map<std::string, int> visits;
    p.fake->statusOf = [&](const std::string& url, std::string& retryAfter) -> long {
        std::lock_guard lock(m);
        if (visits[url]++ < 2) {
            retryAfter = "1";
            return 503;
        }
        return 200;
    };
    auto& r = p.make();
    r.autoCaptureAction();
    EXPECT_TRUE(r.finished()) << r.gaveUpReason();
    EXPECT_LT(p.clock.sleptMs(), 30000);
    long long told = 0;
    for (const auto& e : p.pauses) {
        told = std::max(told, e.secondsLeft);
    }
    EXPECT_LE(told, 2);
}

}  // namespace
}  // namespace tomewick::test

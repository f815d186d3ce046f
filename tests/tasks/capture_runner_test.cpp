#include "tasks/capture_runner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <thread>

#include "storage/task_store.h"
#include "support/virtual_clock.h"
#include "task_fixture.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

std::string chapterUrl(int i) {
    return "http://127.0.0.1:1/c/" + std::to_string(i) + ".html";
}

struct Harness {
    TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());
    std::int64_t taskId = 0;
    std::shared_ptr<FakeCapture> fake = std::make_shared<FakeCapture>();
    RunnerHooks hooks;
    std::vector<std::string> statuses;
    std::vector<PassKind> kinds;
    int finishes = 0;
    std::unique_ptr<CaptureRunner> runner;

    Harness(int chapters, int mode, int threads, int saveModel = 0) {
        taskId = storeRunnerTask(folder, chapters, saveModel);
        hooks.status = [this](const std::string& s) { statuses.push_back(s); };
        hooks.passKind = [this](PassKind k) { kinds.push_back(k); };
        hooks.finish = [this] { ++finishes; };
        config.folder = folder;
        config.taskId = taskId;
        config.mode = mode;
        config.threads = threads;
        config.switchDelayMs = 0;
        config.pumpIntervalMs = 5;
        auto fakeRef = fake;
        config.capture = [fakeRef](const std::string& u, const CaptureRequest& r, int t, int n,
                                   const ChapterGate& gate,
                                   CaptureAnswer& answer) { return (*fakeRef)(u, r, t, n, gate, answer); };
    }
    RunnerConfig config;

    CaptureRunner& make() {
        runner = std::make_unique<CaptureRunner>(config, hooks);
        EXPECT_TRUE(runner->load().ok());
        return *runner;
    }
    std::int64_t completeInDb() {
        auto counts = loadTaskCount(folder, taskId);
        return counts ? counts->complete : -1;
    }
    bool switchedToSingle() const {
        for (std::size_t i = 1; i < kinds.size(); ++i) {
            if (kinds[i - 1] == PassKind::Multi && kinds[i] == PassKind::Single) {
                return true;
            }
        }
        return false;
    }
};

TEST(CaptureRunner, MultiThreadedPassCompletesEveryChapterWithinThreadLimit) {
    for (int threads : {1, 4, 16}) {
        Harness h(40, CAPTURE_MULTI, threads);
        h.fake->during = [](const std::string&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        auto& r = h.make();
        r.autoCaptureAction();
        EXPECT_TRUE(r.finished()) << threads;
        EXPECT_EQ(h.completeInDb(), 40);
        EXPECT_LE(h.fake->maxLive(), threads);
        EXPECT_LE(r.maxLiveWorkers(), threads);
        EXPECT_EQ(h.finishes, 1);
        for (const auto& row : r.rows()) {
            EXPECT_TRUE(row.complete);
            EXPECT_TRUE(fs::exists(fs::path(r.saveFolder()) / row.filename));
            EXPECT_EQ(row.size, std::to_string(fs::file_size(fs::path(r.saveFolder()) / row.filename)));
        }
        auto task = loadTask(h.folder, h.taskId);
        ASSERT_TRUE(task.ok());
        EXPECT_EQ(task->capture, 40);
        EXPECT_EQ(fs::path(task->filename), fs::path(task->save) / "");
    }
}

TEST(CaptureRunner, FailedChaptersAreRetriedInLaterPasses) {
    Harness h(30, CAPTURE_SMART, 5);
    for (int i = 3; i <= 30; i += 3) {
        h.fake->failOnce.insert(chapterUrl(i));
    }
    auto& r = h.make();
    r.autoCaptureAction();
    EXPECT_TRUE(r.finished());
    EXPECT_EQ(r.passesRun(), 2);
    EXPECT_EQ(h.completeInDb(), 30);
    EXPECT_EQ(h.fake->calls().size(), 40u);
}

TEST(CaptureRunner, AlwaysFailingSiteRunsAutoTryPassesThenFinishesUnfinished) {
    Harness h(6, CAPTURE_SMART, 3);
    for (int i = 1; i <= 6; ++i) {
        h.fake->failAlways.insert(chapterUrl(i));
    }
    h.config.autoTry = 3;
    auto& r = h.make();
    r.autoCaptureAction();
    EXPECT_EQ(r.passesRun(), 3);
    EXPECT_FALSE(r.finished());
    EXPECT_EQ(h.finishes, 1);
    EXPECT_EQ(h.completeInDb(), 0);
    EXPECT_EQ(r.pendingIds().size(), 6u);
    ASSERT_FALSE(h.statuses.empty());
    EXPECT_NE(h.statuses.back().find("其中有@16@1章节未下载成功"), std::string::npos);
}

// The smart checkpoint: (chapters, mode, chapters failing, expect checkpoint taken, expect switch).
struct CheckpointCase {
    int chapters, mode, failing;
    bool taken, switched;
};

TEST(CaptureRunner, SmartCheckpointSwitchesOnlyWithEightFailures) {
    const CheckpointCase cases[] = {
        {10, CAPTURE_SMART, 10, false, false},  // counter never exceeds 15
        {100, CAPTURE_SMART, 7, true, false},  {100, CAPTURE_SMART, 8, true, true},
        {60, CAPTURE_SMART, 8, true, true},    {100, CAPTURE_MULTI, 20, false, false},
    };
    for (const auto& c : cases) {
        Harness h(c.chapters, c.mode, 4);
        for (int i = 1; i <= c.failing; ++i) {
            h.fake->failAlways.insert(chapterUrl(i));
        }
        h.config.autoTry = 1;
        auto& r = h.make();
        r.autoCaptureAction();
        EXPECT_EQ(r.checkpointTaken(), c.taken) << c.chapters << "/" << c.failing;
        EXPECT_EQ(h.switchedToSingle(), c.switched) << c.chapters << "/" << c.failing;
        EXPECT_EQ(h.completeInDb(), c.chapters - c.failing);
        if (c.switched) {
            // After the switch exactly one capture runs at a time.
            auto conc = h.fake->concurrency();
            ASSERT_GT(conc.size(), 40u);
            for (std::size_t i = conc.size() - 20; i < conc.size(); ++i) {
                EXPECT_EQ(conc[i], 1);
            }
        }
    }
}

TEST(CaptureRunner, ManualModeAsksBeforeSwitching) {
    for (bool yes : {false, true}) {
        Harness h(100, CAPTURE_MANUAL, 4);
        for (int i = 1; i <= 9; ++i) {
            h.fake->failAlways.insert(chapterUrl(i));
        }
        int asked = 0;
        h.hooks.askSwitchToSingle = [&] {
            ++asked;
            return yes;
        };
        auto& r = h.make();
        r.multithreadingStart(0);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(h.switchedToSingle(), yes);
        EXPECT_EQ(h.completeInDb(), 91);
    }
}

TEST(CaptureRunner, YesCapturesTheFailedChaptersSingleThreadedInTheSamePass) {
    Harness h(100, CAPTURE_MANUAL, 4);
    for (int i = 1; i <= 9; ++i) {
        h.fake->failOnce.insert(chapterUrl(i));
    }
    h.hooks.askSwitchToSingle = [] { return true; };
    auto& r = h.make();
    r.multithreadingStart(0);
    EXPECT_TRUE(h.switchedToSingle());
    EXPECT_EQ(r.passesRun(), 1);
    EXPECT_EQ(h.completeInDb(), 100);
    EXPECT_TRUE(r.finished());
}

// Only captures that got no answer ask about single-threaded mode; refusals and missing pages do not.
TEST(CaptureRunner, TheSwitchQuestionComesOnlyForCapturesWithoutAnswer) {
    struct Case {
        const char* name;
        long status;   // the site's answer to the first nine chapters; 0: none
        bool refused;  // they are block pages instead
        bool asked;
    };
    for (const Case c : {Case{"no answer", 0, false, true}, Case{"404", 404, false, false},
                         Case{"block page", 200, true, false}}) {
        SCOPED_TRACE(c.name);
        Harness h(100, CAPTURE_MANUAL, 4);
        test::VirtualClock clock;
        h.config.clock = clock.runnerClock();
        h.config.polite = PoliteOptions{};
        auto first = [](const std::string& url) { return std::stoi(url.substr(url.rfind('/') + 1)) <= 9; };
        if (c.refused) {
            h.fake->textOf = [first](const std::string& url) {
                return first(url) ? std::string("\n访问太频繁，请稍后再试") : "\n正文 " + url + "\n第二行";
            };
        } else {
            for (int i = 1; i <= 9; ++i) {
                h.fake->failAlways.insert(chapterUrl(i));
            }
            h.fake->statusOf = [first, c](const std::string& url, std::string&) -> long {
                return first(url) ? c.status : 200;
            };
        }
        int asked = 0;
        h.hooks.askSwitchToSingle = [&] {
            ++asked;
            return false;
        };
        auto& r = h.make();
        r.multithreadingStart(0);
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        EXPECT_EQ(h.completeInDb(), 91);
        if (c.status == 404) {
            EXPECT_EQ(r.notFoundCount(), 9U);
            EXPECT_NE(h.statuses.back().find("9个章节页面不存在（404）"), std::string::npos)
                << h.statuses.back();
        }
    }
}

TEST(CaptureRunner, PauseKeepsPendingAndResumeRetriesEarlierFailures) {
    Harness h(40, CAPTURE_MANUAL, 2);
    h.fake->failOnce.insert(chapterUrl(2));
    CaptureRunner* runner = nullptr;
    int progressCalls = 0;
    h.hooks.progress = [&](double, const std::string&) {
        if (++progressCalls == 10) {
            runner->stop();
        }
    };
    auto& r = h.make();
    runner = &r;
    r.multithreadingStart(0);
    EXPECT_FALSE(r.running());
    EXPECT_FALSE(r.finished());
    const auto pending = r.pendingIds().size();
    EXPECT_GT(pending, 0u);
    EXPECT_EQ(r.failureCount(), 1u);
    auto task = loadTask(h.folder, h.taskId);
    EXPECT_EQ(fs::path(task->filename), fs::path());  // no output while paused
    std::int64_t completeRows = 0;
    for (const auto& row : r.rows()) {
        completeRows += row.complete;
    }
    EXPECT_EQ(h.completeInDb(), completeRows);
    EXPECT_EQ(static_cast<std::size_t>(completeRows) + pending + 1, 40u);

    h.hooks.progress = nullptr;
    runner = nullptr;
    r.multithreadingStart(0);  // resume; the failure is retried after it (the retry step in mode 0 runs none)
    EXPECT_EQ(r.pendingIds().size(), 1u);
    r.generalCaptureStart(0);
    EXPECT_TRUE(r.finished());
    EXPECT_EQ(h.completeInDb(), 40);
}

TEST(CaptureRunner, SuccessWithoutFileStaysPending) {
    Harness h(5, CAPTURE_SINGLE, 1);
    h.fake->writeFile = false;
    h.config.autoTry = 1;
    auto& r = h.make();
    r.autoCaptureAction();
    EXPECT_EQ(h.completeInDb(), 0);
    EXPECT_FALSE(r.finished());
    for (const auto& row : r.rows()) {
        EXPECT_FALSE(row.complete);
    }
}

TEST(CaptureRunner, ResetDeletesFilesAndForcedRecaptureFetchesAgain) {
    Harness h(8, CAPTURE_MANUAL, 3);
    auto& r = h.make();
    r.multithreadingStart(0);
    ASSERT_TRUE(r.finished());
    const auto calls = h.fake->calls().size();
    r.onCaptureSelectionChapters({1, 2}, 1, true);
    EXPECT_EQ(h.fake->calls().size(), calls + 2);

    r.recaptureBook(true);
    EXPECT_EQ(h.completeInDb(), 0);
    EXPECT_EQ(r.pendingIds().size(), 8u);
    EXPECT_FALSE(r.outputLocked());
    for (const auto& row : r.rows()) {
        EXPECT_FALSE(row.complete);
        EXPECT_FALSE(fs::exists(fs::path(r.saveFolder()) / row.filename));
    }
    EXPECT_TRUE(fs::is_directory(r.saveFolder()));
    r.generalCaptureStart(0);
    EXPECT_TRUE(r.finished());
    EXPECT_EQ(h.completeInDb(), 8);
}

// A save folder that does not exist yet is made when the folder above it exists, however it is written.
TEST(CaptureRunner, SaveFolderIsMadeOneLevelBelowAnExistingFolder) {
    struct Case {
        std::string relative;  // below the download folder
        bool starts;
    };
    const Case cases[] = {{"新书", true}, {"新书/", true}, {"新书//", true}, {"无/新书/", false}};
    for (const auto& c : cases) {
        Harness h(2, CAPTURE_MANUAL, 1);
        const std::string save = h.folder.downloadDir().string() + "/" + c.relative;
        h.config.choice = [save] { return OutputChoice{save, 0, "UTF-8"}; };
        auto& r = h.make();
        r.generalCaptureStart(0);
        EXPECT_EQ(r.finished(), c.starts) << c.relative;
        EXPECT_EQ(fs::is_directory(h.folder.downloadDir() / "新书"), c.starts) << c.relative;
        EXPECT_EQ(h.completeInDb(), c.starts ? 2 : 0) << c.relative;
    }
}

TEST(CaptureRunner, MissingSaveFolderParentRefusesTheStart) {
    Harness h(3, CAPTURE_MANUAL, 2);
    h.config.choice = [] { return OutputChoice{"/nonexistent-parent-xyz/book", 0, "UTF-8"}; };
    auto& r = h.make();
    r.multithreadingStart(0);
    EXPECT_TRUE(h.fake->calls().empty());
    ASSERT_FALSE(h.statuses.empty());
    EXPECT_EQ(h.statuses.back(), "@2保存路径@2不正确，请重新设定！@1/nonexistent-parent-xyz@1");
}

TEST(CaptureRunner, CompleteChapterWhoseFileVanishedIsCapturedAgain) {
    Harness h(4, CAPTURE_SINGLE, 1);
    auto& first = h.make();
    first.autoCaptureAction();
    ASSERT_TRUE(first.finished());
    fs::remove(fs::path(first.saveFolder()) / first.rows()[2].filename);
    h.runner.reset();
    auto& r = h.make();
    r.autoCaptureAction();
    EXPECT_TRUE(r.finished());
    EXPECT_TRUE(fs::exists(fs::path(r.saveFolder()) / r.rows()[2].filename));
}

TEST(CaptureRunner, FilesLostDuringAPassWithFailuresAreNoLongerComplete) {
    Harness h(6, CAPTURE_SINGLE, 1);
    h.config.autoTry = 1;
    h.fake->failAlways.insert(chapterUrl(6));
    const fs::path save = h.folder.downloadDir() / "测试书";
    h.fake->during = [&](const std::string& url) {
        if (url != chapterUrl(4)) {
            return;
        }
        fs::remove(save / getChapterFilename(1, 6, "第1章"));
        const fs::path second = save / getChapterFilename(2, 6, "第2章");
        fs::remove(second);
        fs::create_directory(second);
    };
    auto& r = h.make();
    r.autoCaptureAction();
    EXPECT_FALSE(r.finished());
    EXPECT_EQ(h.completeInDb(), 3);  // chapters 3, 4 and 5
    EXPECT_FALSE(r.rows()[0].complete);
    EXPECT_FALSE(r.rows()[1].complete);
    EXPECT_TRUE(r.rows()[2].complete);
    std::vector<std::int64_t> expected{r.rows()[5].id, r.rows()[0].id, r.rows()[1].id};
    std::vector<std::int64_t> pending = r.pendingIds();
    std::sort(expected.begin(), expected.end());
    std::sort(pending.begin(), pending.end());
    EXPECT_EQ(pending, expected);
}

TEST(CaptureRunner, TemporariesOfKilledWritersAreClearedBeforeARunWrites) {
    Harness h(2, CAPTURE_SINGLE, 1);
    const fs::path save = h.folder.downloadDir() / "测试书";
    fs::create_directories(save);
    // No process has an id above pid_max: these writers are gone.
    long pidMax = 4194304;
    if (std::ifstream in("/proc/sys/kernel/pid_max"); in) {
        in >> pidMax;
    }
    const std::string dead = ".tomewick-" + std::to_string(pidMax + 1) + "-00000000000000ab.tmp";
    const std::string alive = ".tomewick-" + std::to_string(::getpid()) + "-00000000000000cd.tmp";
    const std::vector<std::string> stale{dead, dead + ".Xy12Zq", ".tomewick-0123456789abcdef.tmp"};
    const std::vector<std::string> kept{alive, alive + ".Ab34Cd", "notes.tmp", ".tomewick-x", "keep.txt"};
    for (const auto& name : stale) {
        writeBytes(save / name, "partial");
    }
    for (const auto& name : kept) {
        writeBytes(save / name, "mine");
    }
    h.fake->during = [&](const std::string&) {
        for (const auto& name : stale) {
            EXPECT_FALSE(fs::exists(save / name)) << name;
        }
    };
    auto& r = h.make();
    r.autoCaptureAction();
    EXPECT_TRUE(r.finished());
    EXPECT_EQ(h.fake->calls().size(), 2u);
    for (const auto& name : stale) {
        EXPECT_FALSE(fs::exists(save / name)) << name;
    }
    for (const auto& name : kept) {
        EXPECT_TRUE(fs::exists(save / name)) << name;
    }
}

TEST(CaptureRunner, FailedOutputLeavesTheTaskUnfinished) {
    Harness h(4, CAPTURE_SMART, 2);
    h.hooks.output = [] { return Result<OutputResult>::failure("disk full"); };
    auto& r = h.make();
    r.autoCaptureAction();
    EXPECT_FALSE(r.finished());
    EXPECT_EQ(h.finishes, 1);  // an unattended window still closes
    EXPECT_EQ(r.lastOutputError(), "disk full");
    EXPECT_EQ(h.completeInDb(), 4);
    EXPECT_TRUE(loadTask(h.folder, h.taskId)->filename.empty());
}

TEST(CaptureRunner, ResetWithNoKeepsFilesAndNextStartStoresTheShownSettings) {
    Harness h(3, CAPTURE_MANUAL, 2);
    OutputChoice shown{(h.folder.downloadDir() / "测试书").string(), 0, "UTF-8"};
    h.config.choice = [&shown] { return shown; };
    auto& r = h.make();
    r.multithreadingStart(0);
    ASSERT_TRUE(r.finished());
    r.recaptureBook(false);
    for (const auto& row : r.rows()) {
        EXPECT_TRUE(fs::exists(fs::path(r.saveFolder()) / row.filename));
    }
    shown.saveModel = SAVE_MERGE_KEEP;
    shown.code = "GB18030";
    r.generalCaptureStart(0);
    EXPECT_TRUE(r.finished());
    auto task = loadTask(h.folder, h.taskId);
    EXPECT_EQ(task->saveModel, SAVE_MERGE_KEEP);
    EXPECT_EQ(task->code, "GB18030");
    EXPECT_EQ(fs::path(task->filename), fs::path(shown.save) / "测试书.txt");
    auto text = getTextfileContent(task->filename, "GB18030");
    ASSERT_TRUE(text.ok());
    EXPECT_NE(text->find("正文 http://127.0.0.1:1/c/3.html"), std::string::npos);
}

// The state the window's buttons are drawn from, through a pass, a pause and a close.
TEST(CaptureRunner, StateFollowsThePassPauseAndClose) {
    Harness h(12, CAPTURE_MANUAL, 2);
    CaptureRunner* runner = nullptr;
    std::vector<RunnerState> seen;
    h.hooks.stateChanged = [&] { seen.push_back(runner->state()); };
    int rows = 0;
    h.hooks.rowChanged = [&](std::size_t, bool) {
        if (++rows == 3) {
            runner->stop();
        }
    };
    auto& r = h.make();
    runner = &r;
    EXPECT_EQ(r.state(), RunnerState::Idle);
    r.multithreadingStart(0);
    EXPECT_EQ(r.state(), RunnerState::Paused);
    EXPECT_FALSE(r.busy());
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), RunnerState::Running);
    EXPECT_EQ(seen[1], RunnerState::Paused);
    r.generalCaptureStart(0);  // resumes and finishes
    EXPECT_EQ(r.state(), RunnerState::Finished);
    r.close();
    r.stop();  // a closing runner stays closing
    EXPECT_EQ(r.state(), RunnerState::Closing);
    EXPECT_TRUE(r.closing());
    EXPECT_FALSE(r.finished());
    r.multithreadingStart(0);
    EXPECT_EQ(r.passesRun(), 2);
}

// Hooks left empty are taken as their defaults: nothing told, the questions answered no.
TEST(CaptureRunner, EmptyHooksAreTheirDefaults) {
    Harness h(40, CAPTURE_MANUAL, 4);
    for (int i = 1; i <= 10; ++i) {
        h.fake->failOnce.insert(chapterUrl(i));
    }
    h.hooks = RunnerHooks{};
    h.hooks.progress = nullptr;
    h.hooks.rowChanged = nullptr;
    h.hooks.status = nullptr;
    h.hooks.passKind = nullptr;
    h.hooks.stateChanged = nullptr;
    h.hooks.pump = nullptr;
    h.hooks.askSwitchToSingle = nullptr;
    h.hooks.failuresShown = nullptr;
    h.hooks.outputStarted = nullptr;
    h.hooks.finish = nullptr;
    h.hooks.paused = nullptr;
    h.hooks.confirmOutput = nullptr;
    auto& r = h.make();
    r.multithreadingStart(0);
    EXPECT_TRUE(r.checkpointTaken());
    EXPECT_EQ(r.pendingIds().size(), 10u);  // not switched: the failures wait for the next pass
    r.multithreadingStart(0);
    EXPECT_TRUE(r.finished());
    EXPECT_EQ(h.completeInDb(), 40);
}

}  // namespace
}  // namespace tomewick::test

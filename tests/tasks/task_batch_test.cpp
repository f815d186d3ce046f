#include "tasks/task_batch.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/temp_dir.h"
#include "task_fixture.h"
#include "tasks/capture_runner.h"

namespace tomewick::test {
namespace {

TEST(TaskBatch, GoesOnPastFailuresAndListsEachWithItsReason) {
    struct Case {
        const char* name;
        std::vector<TaskOutcome> outcomes;
        std::string summary;
    };
    const Case cases[] = {
        {"all finished", {true, true}, "已成功下载 @12@1 个任务！"},
        {"one failed between",
         {true, {false, "3章未下载"}, true},
         "已成功下载 @12@1 个任务！@11@1 个任务未完成：《书2》3章未下载。"},
        {"none finished",
         {false, {false, "未生成输出文件"}},
         "任务均未下载成功！@12@1 个任务未完成：《书1》未完成；《书2》未生成输出文件。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskBatch batch;
        for (std::size_t i = 0; i < c.outcomes.size(); ++i) {
            batch.note("书" + std::to_string(i + 1), c.outcomes[i]);
        }
        EXPECT_EQ(batch.summary(), c.summary);
    }
}

TEST(TaskBatch, ALongListIsCut) {
    TaskBatch batch;
    for (int i = 0; i < 12; ++i) {
        batch.note("书" + std::to_string(i), {false, "x"});
    }
    EXPECT_EQ(batch.failed().size(), 12U);
    const std::string text = batch.summary(2);
    EXPECT_NE(text.find("《书0》x；《书1》x……另有10个。"), std::string::npos) << text;
}

TEST(TaskBatch, TheReasonOfAnUnfinishedRunNamesMissingPages) {
    TempDir dir;
    const ProgramFolder folder = programFolderAt(dir.path());
    const auto id = storeRunnerTask(folder, 5);
    auto fake = std::make_shared<FakeCapture>();
    fake->failAlways = {"http://127.0.0.1:1/c/2.html", "http://127.0.0.1:1/c/4.html"};
    fake->statusOf = [](const std::string& url, std::string&) -> long {
        return url.ends_with("/4.html") ? 404 : 200;
    };
    RunnerConfig config;
    config.folder = folder;
    config.taskId = id;
    config.threads = 2;
    config.pumpIntervalMs = 5;
    config.capture = [fake](const std::string& u, const CaptureRequest& r, int t, int n, const ChapterGate& g,
                            CaptureAnswer& a) { return (*fake)(u, r, t, n, g, a); };
    CaptureRunner runner(config, {});
    ASSERT_TRUE(runner.load().ok());
    runner.multithreadingStart(0);
    EXPECT_EQ(unfinishedReason(runner), "2章未下载（其中1个章节页面不存在（404））");
    fake->failAlways.clear();
    runner.multithreadingStart(0);
    ASSERT_TRUE(runner.finished());
    EXPECT_EQ(unfinishedReason(runner), "");
}

}  // namespace
}  // namespace tomewick::test

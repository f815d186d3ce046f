// Refused chapters remembered in task.db: a one-line chapter and a story that says 验证码 come back the
// same and are kept (on the next pass, and in a later runner over the same task.db); a block page two
// chapters return is never kept; the listed chapters kept as they are on request; the table itself, in
// a task.db from before it.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "storage/chapter_refusal_store.h"
#include "storage/database.h"
#include "storage/db_operations.h"
#include "storage/table_layouts.h"
#include "support/refusal_site.h"
#include "support/temp_dir.h"
#include "support/virtual_clock.h"
#include "tasks/capture_refusals.h"
#include "tasks/capture_runner.h"
#include "tasks/integrity_text.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Book {
    TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());
    RefusalSite site;
    std::int64_t taskId = 0;
    VirtualClock clock;

    explicit Book(int chapters = 9) { taskId = site.storeBook(folder, chapters); }
    // A runner of one capture at a time (the median is known before chapter 7), `passes` passes.
    std::unique_ptr<CaptureRunner> runner(int passes) {
        RunnerConfig config;
        config.folder = folder;
        config.taskId = taskId;
        config.mode = CAPTURE_MULTI;
        config.threads = 1;
        config.autoTry = passes;
        config.timeout = 5;
        config.tries = 1;
        config.pumpIntervalMs = 5;
        config.clock = clock.runnerClock();
        auto r = std::make_unique<CaptureRunner>(config, RunnerHooks{});
        EXPECT_TRUE(r->load().ok());
        return r;
    }
    std::string fileOf(const CaptureRunner& r, std::size_t row) const {
        return readAll(fs::path(r.saveFolder()) / r.rows()[row].filename);
    }
};

std::vector<std::int64_t> keptIndexes(const IntegrityReport& report) {
    std::vector<std::int64_t> out;
    for (const auto& k : report.kept) {
        out.push_back(k.index);
    }
    return out;
}

TEST(RefusalMemory, RealShortAndBlockWordChaptersAreKeptOnTheirSecondPass) {
    Book b;
    b.site.textOf = [](int chapter, int) -> std::optional<std::string> {
        if (chapter == 7) {
            return kOneLineChapter;
        }
        if (chapter == 8) {
            return kBlockWordChapter;
        }
        return std::nullopt;
    };
    auto r = b.runner(2);
    r->autoCaptureAction();
    ASSERT_TRUE(r->finished()) << r->lastOutputError();
    EXPECT_EQ(r->passesRun(), 2);
    EXPECT_EQ(r->rejectedCount(ChapterRejection::TooShort), 1);
    EXPECT_EQ(r->rejectedCount(ChapterRejection::BlockPage), 1);
    const IntegrityReport report = r->integrityReport();
    EXPECT_TRUE(report.toRecapture().empty());
    EXPECT_EQ(keptIndexes(report), (std::vector<std::int64_t>{6, 7}));
    EXPECT_NE(report.kept[0].reason.find("内容过短（13字"), std::string::npos) << report.kept[0].reason;
    EXPECT_NE(report.kept[1].reason.find("疑似封锁页面"), std::string::npos) << report.kept[1].reason;
    const auto lines = integrityReportLines(report, {});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, ReportLineKind::Kept);
    EXPECT_NE(integritySummary(report).find("保留2章"), std::string::npos);
    const std::string merged = readAll(loadTask(b.folder, b.taskId)->filename);
    EXPECT_NE(merged.find("请假一天，明天补更。"), std::string::npos);
    EXPECT_NE(merged.find("验证码"), std::string::npos);
    EXPECT_EQ(b.site.visits(7), 2);
}

TEST(RefusalMemory, ALaterRunnerKeepsWhatTheFirstRefused) {
    Book b;
    b.site.textOf = [](int chapter, int) -> std::optional<std::string> {
        return chapter == 7 ? std::optional<std::string>(kOneLineChapter) : std::nullopt;
    };
    {
        auto first = b.runner(1);
        first->autoCaptureAction();
        EXPECT_FALSE(first->finished());
        EXPECT_EQ(first->rejectedCount(ChapterRejection::TooShort), 1);
    }
    auto records = loadChapterRefusals(b.folder, b.taskId);
    ASSERT_TRUE(records.ok()) << records.error();
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ((*records)[0].reason.rfind("内容过短（13字，中位数", 0), 0u) << (*records)[0].reason;

    auto later = b.runner(1);
    later->autoCaptureAction();
    ASSERT_TRUE(later->finished()) << later->lastOutputError();
    EXPECT_EQ(later->rejectedCount(), 0);
    EXPECT_EQ(keptIndexes(later->integrityReport()), (std::vector<std::int64_t>{6}));
    // And the runner after that still names it, without capturing anything.
    auto third = b.runner(1);
    EXPECT_EQ(keptIndexes(third->integrityReport()), (std::vector<std::int64_t>{6}));
}

TEST(RefusalMemory, ABlockPageTwoChaptersReturnIsNeverKept) {
    Book b;
    b.site.textOf = [](int chapter, int) -> std::optional<std::string> {
        return chapter == 3 || chapter == 6 ? std::optional<std::string>(kBlockPageText) : std::nullopt;
    };
    for (int run = 0; run < 2; ++run) {
        auto r = b.runner(3);
        r->autoCaptureAction();
        EXPECT_FALSE(r->finished()) << run;
        const IntegrityReport report = r->integrityReport();
        ASSERT_EQ(report.rejected.size(), 2u) << run;
        for (const auto& rejected : report.rejected) {
            EXPECT_TRUE(rejected.shared) << run;
            EXPECT_FALSE(rejected.keepable) << run;
        }
        EXPECT_TRUE(report.kept.empty()) << run;
        // Asked to keep them, it keeps none.
        const CaptureRunner::KeepResult kept = r->keepListed();
        EXPECT_EQ(kept.kept, 0u) << run;
        EXPECT_EQ(kept.left, 2u) << run;
        EXPECT_FALSE(r->rows()[2].complete) << run;
    }
    EXPECT_GE(b.site.visits(3), 4);
}

TEST(RefusalMemory, TheListedChaptersAreKeptAsTheyAreOnRequest) {
    Book b;
    // Chapter 7 says something else on each visit, so it is never the same twice.
    b.site.textOf = [](int chapter, int visit) -> std::optional<std::string> {
        return chapter == 7
                   ? std::optional<std::string>("第7章 请假" + std::to_string(visit) + "天，明天补更。")
                   : std::nullopt;
    };
    auto r = b.runner(2);
    r->autoCaptureAction();
    EXPECT_FALSE(r->finished());
    EXPECT_EQ(r->integrityReport().keepable(), (std::vector<std::int64_t>{6}));
    const CaptureRunner::KeepResult kept = r->keepListed();
    EXPECT_EQ(kept.kept, 1u);
    EXPECT_EQ(kept.left, 0u);
    ASSERT_TRUE(r->finished()) << r->lastOutputError();
    EXPECT_TRUE(r->rows()[6].complete);
    // The text it was refused with the last time.
    EXPECT_NE(b.fileOf(*r, 6).find("请假2天"), std::string::npos);
    EXPECT_NE(readAll(loadTask(b.folder, b.taskId)->filename).find("请假2天"), std::string::npos);
    auto chapters = loadChapters(b.folder, b.taskId);
    EXPECT_EQ((*chapters)[6].complete, 1);
    EXPECT_EQ(keptIndexes(b.runner(1)->integrityReport()), (std::vector<std::int64_t>{6}));
}

// A task.db written before the table existed gains it; a deleted task takes its records along.
TEST(RefusalMemory, TheTableComesToAnOldTaskDbAndGoesWithItsTask) {
    TempDir dir;
    const ProgramFolder folder = programFolderAt(dir.path());
    fs::create_directories(folder.data);
    ASSERT_TRUE(createTaskTables(folder));
    auto before =
        getDatabFromSQL(folder, "SELECT name FROM sqlite_master WHERE name = 'ChapterRefusal'", {}, TASK_DB);
    ASSERT_TRUE(before.ok());
    EXPECT_TRUE(before->empty());
    auto none = loadChapterRefusals(folder, 4);
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_TRUE(none->empty());

    const std::string print = fingerprintText(chapterFingerprint(kOneLineChapter));
    ASSERT_TRUE(storeChapterRefusals(folder, 4,
                                     {{11, print, 3, "内容过短", false, kOneLineChapter},
                                      {12, "00000000000000ff", 1, "疑似封锁页面", false, {}}})
                    .ok());
    ASSERT_TRUE(storeChapterRefusals(folder, 5, {{21, print, 3, "内容过短", false, kOneLineChapter}}).ok());
    // The same chapter and text again replaces its record: now kept.
    ASSERT_TRUE(storeChapterRefusals(folder, 4, {{11, print, 3, "内容过短", true, {}}}).ok());
    auto records = loadChapterRefusals(folder, 4);
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0].chapterId, 12);  // the latest word last
    EXPECT_EQ((*records)[1].chapterId, 11);
    EXPECT_TRUE((*records)[1].kept);
    EXPECT_FALSE((*records)[1].text.has_value());
    EXPECT_EQ(loadRefusedText(folder, 5, 21, print)->value_or(""), kOneLineChapter);
    EXPECT_FALSE(loadRefusedText(folder, 4, 12, "00000000000000ff")->has_value());

    ASSERT_TRUE(deleteTaskRows(folder, 4).ok());
    EXPECT_TRUE(loadChapterRefusals(folder, 4)->empty());
    EXPECT_EQ(loadChapterRefusals(folder, 5)->size(), 1u);
}

}  // namespace
}  // namespace tomewick::test

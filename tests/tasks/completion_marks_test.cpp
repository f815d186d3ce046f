// Completion marks reach task.db within the flush interval whatever the pace: while a site asks the
// queue to wait, and after another writer held the database locked (the refused marks are kept and
// go with a later flush, never dropped); a book whose marks cannot be recorded is not finished.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "storage/database.h"
#include "storage/db_operations.h"
#include "support/virtual_clock.h"
#include "task_fixture.h"
#include "tasks/capture_runner.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

int chapterOf(const std::string& url) {
    return std::stoi(url.substr(url.rfind('/') + 1));
}

std::string storyText(int i) {
    std::string text = "\n";
    for (int k = 0; k < 30; ++k) {
        text += "这是第" + std::to_string(i) + "章的正文第" + std::to_string(k) + "句。";
    }
    return text;
}

std::int64_t completeInDb(const ProgramFolder& folder, std::int64_t taskId) {
    auto counts = loadTaskCount(folder, taskId);
    return counts ? counts->complete : -1;
}

std::int64_t chapterFiles(const std::string& save) {
    std::int64_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(save, ec), end; !ec && it != end; it.increment(ec)) {
        n += it->path().extension() == ".txt" ? 1 : 0;
    }
    return n;
}

// Another process's write transaction on task.db, as long as it is held.
class DatabaseLock {
public:
    explicit DatabaseLock(const ProgramFolder& folder) {
        auto c = Connection::open(folder.database(TASK_DB));
        EXPECT_TRUE(c.ok());
        if (c) {
            m_connection = std::move(*c);
            EXPECT_TRUE(m_connection.begin().ok());
        }
    }
    void release() { EXPECT_TRUE(m_connection.rollback().ok()); }

private:
    Connection m_connection;
};

struct Marks {
    TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());
    std::int64_t taskId = 0;
    std::shared_ptr<FakeCapture> fake = std::make_shared<FakeCapture>();
    VirtualClock clock;
    RunnerConfig config;
    RunnerHooks hooks;
    std::unique_ptr<CaptureRunner> runner;

    // One capture at a time; chapter `waitAt` answers 429 with Retry-After `seconds` the first time.
    Marks(int chapters, int waitAt, int seconds) {
        taskId = storeRunnerTask(folder, chapters);
        config.folder = folder;
        config.taskId = taskId;
        config.mode = CAPTURE_MULTI;
        config.threads = 1;
        config.pumpIntervalMs = 5;
        config.clock = clock.runnerClock();
        auto fakeRef = fake;
        config.capture = [fakeRef](const std::string& u, const CaptureRequest& r, int t, int n,
                                   const ChapterGate& gate,
                                   CaptureAnswer& answer) { return (*fakeRef)(u, r, t, n, gate, answer); };
        fake->textOf = [](const std::string& url) { return storyText(chapterOf(url)); };
        auto asked = std::make_shared<std::atomic<int>>(0);
        fake->statusOf = [=](const std::string& url, std::string& retryAfter) -> long {
            if (chapterOf(url) == waitAt && (*asked)++ == 0) {
                retryAfter = std::to_string(seconds);
                return 429;
            }
            return 200;
        };
    }
    CaptureRunner& make() {
        runner = std::make_unique<CaptureRunner>(config, hooks);
        EXPECT_TRUE(runner->load().ok());
        return *runner;
    }
};

TEST(CompletionMarks, ChaptersWrittenBeforeTheSiteAsksToWaitAreMarkedWhileItWaits) {
    Marks m(12, 8, 20);
    std::optional<std::int64_t> marked, written;
    m.hooks.paused = [&](const PauseEvent& e) {
        if (e.secondsLeft == 10 && !marked) {
            marked = completeInDb(m.folder, m.taskId);
            written = chapterFiles(m.runner->saveFolder());
        }
    };
    auto& r = m.make();
    r.autoCaptureAction();
    ASSERT_TRUE(marked.has_value());
    EXPECT_EQ(*written, 7);
    EXPECT_EQ(*marked, 7);  // ten seconds into the pause, every file written is marked
    EXPECT_TRUE(r.finished());
    EXPECT_EQ(completeInDb(m.folder, m.taskId), 12);
}

TEST(CompletionMarks, MarksTheLockedDatabaseRefusedAreKeptAndRecordedLater) {
    // Held from the 31st chapter until the pause is half over: with flushes every 32 chapters and
    // every second of the pause, several flushes meet the lock.
    Marks m(40, 36, 20);
    std::unique_ptr<DatabaseLock> lock;
    int shown = 0;
    m.hooks.progress = [&](double, const std::string&) {
        if (++shown == 31) {
            lock = std::make_unique<DatabaseLock>(m.folder);
        }
    };
    std::optional<std::int64_t> marked;
    m.hooks.paused = [&](const PauseEvent& e) {
        if (e.secondsLeft == 10 && lock) {
            lock->release();
            lock.reset();
        }
        if (e.secondsLeft == 2 && !marked) {
            marked = completeInDb(m.folder, m.taskId);
        }
    };
    auto& r = m.make();
    r.autoCaptureAction();
    ASSERT_TRUE(marked.has_value());
    EXPECT_EQ(*marked, 35);  // all written before the pause, the ones refused under the lock too
    EXPECT_TRUE(r.finished()) << r.lastOutputError();
    EXPECT_EQ(completeInDb(m.folder, m.taskId), 40);
}

// A database that never takes the marks: the chapters are all there, the book is not finished, and
// the reason says so.
TEST(CompletionMarks, ABookWhoseMarksCannotBeRecordedIsNotFinished) {
    Marks m(6, 0, 0);
    {
        auto c = Connection::open(m.folder.database(TASK_DB));
        ASSERT_TRUE(c.ok());
        ASSERT_TRUE(c->exec("CREATE TRIGGER refuse_marks BEFORE UPDATE OF complete ON ChaptersList "
                            "WHEN NEW.complete = 1 BEGIN SELECT RAISE(ABORT, 'database is locked'); END")
                        .ok());
    }
    auto& r = m.make();
    r.autoCaptureAction();
    EXPECT_FALSE(r.finished());
    EXPECT_NE(r.lastOutputError().find("6个已下载的章节未能记入task.db（database is locked）"),
              std::string::npos)
        << r.lastOutputError();
    EXPECT_EQ(completeInDb(m.folder, m.taskId), 0);
    EXPECT_TRUE(r.task().filename.empty());
}

}  // namespace
}  // namespace tomewick::test

// Updating every ongoing book against the demo site: one with new chapters, one unchanged, one the
// site marks finished, one failing, one another process holds; a finished task is left alone.

#include "tasks/library_update.h"

#include <gtest/gtest.h>

#include "demo_site/demo_site.h"
#include "storage/task_status_store.h"
#include "storage/task_store.h"
#include "support/demo_rules.h"
#include "support/temp_dir.h"
#include "tasks/book_update.h"
#include "tasks/task_lock.h"

namespace tomewick {
namespace {

class LibraryUpdateTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());
    demo::DemoSite site;

    void SetUp() override { ASSERT_GT(site.start(), 0); }

    const demo::DemoBook& book(const std::string& id) const {
        for (const auto& b : site.books()) {
            if (b.id == id) {
                return b;
            }
        }
        return site.books().front();
    }

    // The book's first `keep` chapters as the site lists them (all when 0), at `path` (its own
    // contents when empty).
    std::int64_t store(const std::string& id, std::size_t keep, TaskStatus status = TaskStatus::Ongoing,
                       const std::string& path = {}) {
        const demo::DemoBook& b = book(id);
        const ContentsWalk walk{site.url(b.tocPath), b.code, test::demoRuleSet(b)};
        auto contents = walkContents(walk);
        EXPECT_TRUE(contents) << contents.error();
        NewTask task;
        task.name = b.name;
        task.url = path.empty() ? walk.url : site.url(path);
        task.code = "UTF-8";
        task.save = (dir.path() / "books" / b.id).string();
        task.rules = test::demoRuleList(b);
        task.status = status;
        for (std::size_t i = 0; contents && i < contents->size() && (keep == 0 || i < keep); ++i) {
            task.chapters.push_back({(*contents)[i].title, (*contents)[i].url});
        }
        auto stored = storeTask(folder, task);
        EXPECT_TRUE(stored) << stored.error();
        return stored ? *stored : 0;
    }

    static const LibraryBookResult* resultOf(const LibrarySummary& s, std::int64_t id) {
        for (const auto& b : s.books) {
            if (b.id == id) {
                return &b;
            }
        }
        return nullptr;
    }
};

TEST_F(LibraryUpdateTest, EveryOngoingBookIsUpdatedAndEachOneSaysHowItWent) {
    const std::int64_t grown = store("utf8", 4);
    const std::int64_t same = store("gbk", 0);
    const std::int64_t ending = store("seq", 0);
    const std::int64_t missing = store("utf8", 2, TaskStatus::Ongoing, "/gone/index.html");
    const std::int64_t held = store("gbk", 3);
    const std::int64_t done = store("utf8", 1, TaskStatus::Finished);
    auto lock = TaskLock::acquire(folder, held);
    ASSERT_TRUE(lock) << lock.error();

    auto books = ongoingBooks(folder);
    ASSERT_TRUE(books) << books.error();
    ASSERT_EQ(books->size(), 5u);
    for (const LibraryBook& b : *books) {
        EXPECT_NE(b.id, done) << "a finished book is not updated";
    }
    std::vector<std::int64_t> heard;
    const LibrarySummary summary = updateLibrary(folder, *books, LibraryPolicy{}, nullptr,
                                                 [&](const LibraryBookResult& b) { heard.push_back(b.id); });
    ASSERT_EQ(summary.books.size(), 5u);
    EXPECT_EQ(heard.size(), 5u);
    EXPECT_FALSE(summary.cancelled);

    const LibraryBookResult* r = resultOf(summary, grown);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, LibraryOutcome::NewChapters);
    EXPECT_EQ(r->added, 2u);
    EXPECT_EQ(loadChapters(folder, grown)->size(), 6u);
    EXPECT_EQ(libraryBookLine(*r), "《星河旅人》：新增2章");

    r = resultOf(summary, same);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, LibraryOutcome::NoChange);
    EXPECT_FALSE(r->finished);
    EXPECT_EQ(loadTaskStatus(folder, same).valueOr(TaskStatus::Finished), TaskStatus::Ongoing);

    // The site marks it finished: after this last update it is no longer ongoing.
    r = resultOf(summary, ending);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, LibraryOutcome::NoChange);
    EXPECT_TRUE(r->finished);
    EXPECT_EQ(loadTaskStatus(folder, ending).valueOr(TaskStatus::Ongoing), TaskStatus::Finished);
    EXPECT_EQ(libraryBookLine(*r), "《雾城旧事》：没有新章节（已完结）");

    r = resultOf(summary, missing);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, LibraryOutcome::Failed);
    EXPECT_EQ(r->reason.rfind("目录读取失败：", 0), 0u) << r->reason;
    EXPECT_EQ(loadChapters(folder, missing)->size(), 2u);

    r = resultOf(summary, held);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, LibraryOutcome::Skipped);
    EXPECT_NE(r->reason.find("正在另一个窗口或程序中"), std::string::npos) << r->reason;
    EXPECT_EQ(loadChapters(folder, held)->size(), 3u);

    EXPECT_EQ(librarySummaryHeadline(summary), "1本书有新章节，共2章");
    const auto lines = librarySummaryLines(summary);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "1本书有新章节，共2章");
    EXPECT_EQ(lines[1], "《星河旅人》：新增2章");
    EXPECT_EQ(lines[2].rfind("《星河旅人》：失败：", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("《剑影江湖》：跳过：", 0), 0u) << lines[3];

    // The next round finds the books as they now stand.
    lock->release();
    auto again = ongoingBooks(folder);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), 4u);
    const LibrarySummary second = updateLibrary(folder, *again, LibraryPolicy{});
    EXPECT_EQ(second.booksWithNew(), 1u);  // the held one, no longer held
    EXPECT_EQ(resultOf(second, grown)->outcome, LibraryOutcome::NoChange);
}

// One site's books follow each other, whatever order the tasks were made in.
TEST_F(LibraryUpdateTest, OneSitesBooksComeTogether) {
    const std::int64_t a = store("utf8", 0);
    NewTask elsewhere;
    elsewhere.name = "别处";
    elsewhere.url = "http://other.test/book/";
    elsewhere.rules = makeRuleList(RuleSet{}, "自动检测", "同目录页");
    elsewhere.chapters = {{"第1章", "http://other.test/book/1.html"}};
    const std::int64_t b = *storeTask(folder, elsewhere);
    const std::int64_t c = store("gbk", 0);
    auto books = ongoingBooks(folder);
    ASSERT_TRUE(books);
    ASSERT_EQ(books->size(), 3u);
    EXPECT_EQ((*books)[0].id, a);
    EXPECT_EQ((*books)[1].id, c);
    EXPECT_EQ((*books)[2].id, b);
    EXPECT_EQ((*books)[2].host, "other.test:80");
}

// A stop between books leaves the rest as they were and says how many.
TEST_F(LibraryUpdateTest, StoppingLeavesTheRestUntouched) {
    store("utf8", 4);
    const std::int64_t second = store("utf8", 3);
    struct StopAfterFirst : ProgressReporter {
        int books = 0;
        void open(std::string_view, int) override {}
        void update(int step, std::string_view) override { books = step; }
        bool cancelled() const override { return books > 1; }
        void close() override {}
    } progress;
    auto books = ongoingBooks(folder);
    ASSERT_TRUE(books);
    const LibrarySummary summary = updateLibrary(folder, *books, LibraryPolicy{}, &progress);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.books.size(), 1u);
    EXPECT_EQ(summary.notReached, 1u);
    EXPECT_EQ(loadChapters(folder, second)->size(), 3u);
    EXPECT_EQ(librarySummaryLines(summary).back(), "已停止：还有1本书未更新");
}

}  // namespace
}  // namespace tomewick

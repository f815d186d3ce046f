// Completion marks with their file's size and hash: recorded per flush, cleared when a chapter is
// not complete any more, and an older task.db (without the columns) taken as it is.

#include <gtest/gtest.h>

#include "storage/chapter_marks.h"
#include "storage/db_operations.h"
#include "storage/task_store.h"
#include "support/sample_task.h"
#include "support/temp_dir.h"

namespace tomewick::test {
namespace {

std::vector<SqlRow> markColumns(const ProgramFolder& folder) {
    return *getDatabFromSQL(folder,
                            "SELECT id, complete, fileSize, fileHash, markSeq FROM ChaptersList ORDER BY id",
                            {}, TASK_DB);
}

TEST(ChapterMarks, EachFlushRecordsSizeHashAndItsNumber) {
    TempDir dir;
    const ProgramFolder folder = programFolderAt(dir.path());
    SampleTask sample;
    sample.chapters = 4;
    const std::int64_t task = *storeSampleTask(folder, sample);
    const auto rows = *loadChapters(folder, task);
    const std::uint64_t bigHash = 0xFEDCBA9876543210ULL;  // above the signed range: stored as its bits
    ASSERT_TRUE(
        recordChapterMarks(folder, task, {{rows[0].id, true, 10, 1}, {rows[1].id, true, 20, bigHash}}, 1000)
            .ok());
    ASSERT_TRUE(
        recordChapterMarks(folder, task, {{rows[2].id, true, 30, 3}, {rows[0].id, false, {}, {}}}, 1000)
            .ok());
    const auto db = markColumns(folder);
    EXPECT_EQ(sqlInt(db[0][1]), 0);  // not complete: its size, hash and flush gone
    EXPECT_TRUE(std::holds_alternative<std::monostate>(db[0][2]));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(db[0][4]));
    EXPECT_EQ(sqlInt(db[1][2]), 20);
    EXPECT_EQ(static_cast<std::uint64_t>(sqlInt(db[1][3])), bigHash);
    EXPECT_EQ(sqlInt(db[1][4]), 1);
    EXPECT_EQ(sqlInt(db[2][4]), 2);
    EXPECT_EQ(sqlInt(db[3][1]), 0);

    auto recent = loadRecentMarks(folder, task, 1, 1);
    ASSERT_TRUE(recent.ok()) << recent.error();
    ASSERT_EQ(recent->size(), 1u);
    EXPECT_EQ(recent->front().id, rows[2].id);
    recent = loadRecentMarks(folder, task, 2, 0);
    ASSERT_EQ(recent->size(), 2u);
    EXPECT_EQ((*recent)[1].fileHash, bigHash);

    // Marked the plain way (an older path): no size or hash to check against.
    ASSERT_TRUE(markChaptersComplete(folder, {rows[1].id}).ok());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(markColumns(folder)[1][2]));
    EXPECT_EQ(loadRecentMarks(folder, task, 2, 10)->size(), 1u);
}

TEST(ChapterMarks, AnOlderTaskDbGetsTheColumnsAndKeepsItsRows) {
    TempDir dir;
    const ProgramFolder folder = programFolderAt(dir.path());
    // ChaptersList as older versions created it.
    ASSERT_TRUE(
        setDatabFromSQL(folder,
                        "CREATE TABLE ChaptersList (id Integer PRIMARY KEY AUTOINCREMENT, task_id Integer, "
                        "serial Integer, name Text, url Text, complete Integer DEFAULT 0, filename Text)",
                        {}, TASK_DB));
    ASSERT_TRUE(setDatabFromSQL(folder,
                                "INSERT INTO ChaptersList (task_id, serial, name, url, complete, filename) "
                                "VALUES (7, 1, '第1章', 'u', 1, 'f')",
                                {}, TASK_DB));
    ASSERT_TRUE(createTaskTables(folder));
    const auto db = markColumns(folder);
    ASSERT_EQ(db.size(), 1u);
    EXPECT_EQ(sqlInt(db[0][1]), 1);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(db[0][2]));
    EXPECT_TRUE(loadRecentMarks(folder, 7, 2, 256)->empty());  // nothing to check an old mark against
    ASSERT_TRUE(recordChapterMarks(folder, 7, {{sqlInt(db[0][0]), true, 5, 9}}, 1000).ok());
    EXPECT_EQ(loadRecentMarks(folder, 7, 2, 256)->size(), 1u);
}

}  // namespace
}  // namespace tomewick::test

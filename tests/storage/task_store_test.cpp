#include "storage/task_store.h"

#include <gtest/gtest.h>

#include <cctype>

#include "storage/db_operations.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

// "2026-01-31 09:05:07"
bool isTimeText(const std::string& text) {
    const std::string_view shape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (shape[i] == 'd' ? !digit : text[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

class TaskStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());

    static NewTask makeTask(std::string name, int chapters) {
        NewTask task;
        task.name = std::move(name);
        task.url = "http://127.0.0.1/book/1/";
        task.code = "GBK";
        task.save = "/books/" + task.name;
        task.saveModel = 4;
        task.rules = makeRuleList(RuleSet{}, "自动检测", "同目录页");
        for (int i = 1; i <= chapters; ++i) {
            task.chapters.push_back({"第" + std::to_string(i) + "章 开始",
                                     "http://127.0.0.1/book/1/" + std::to_string(i) + ".html"});
        }
        return task;
    }

    std::int64_t count(std::string_view sql, std::string_view db = TASK_DB) {
        auto rows = getDatabFromSQL(folder, sql, {}, db);
        EXPECT_TRUE(rows.ok()) << rows.error();
        return rows.ok() ? sqlInt(rows->front()[0]) : -1;
    }
};

// Far more chapters than SQLite's bound-variable limit allows in one multi-row insert.
TEST_F(TaskStoreTest, StoresALargeTaskWithHistoryRecord) {
    NewTask task = makeTask("It's a 'book'", 6000);
    task.chapters[6].name = "a/b:c?";
    auto id = storeTask(folder, task);
    ASSERT_TRUE(id.ok()) << id.error();
    EXPECT_EQ(*id, 1);

    auto row = loadTask(folder, *id);
    ASSERT_TRUE(row.ok()) << row.error();
    EXPECT_EQ(row->chapter, 6000);
    EXPECT_EQ(row->capture, 0);
    EXPECT_EQ(row->name, "It's a 'book'");
    EXPECT_EQ(row->code, "GBK");
    EXPECT_EQ(row->save, task.save);
    EXPECT_EQ(row->saveModel, 4);
    EXPECT_EQ(row->filename, "");
    EXPECT_EQ(count("SELECT complete FROM CaptureTask"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CaptureSetup WHERE task_id = 1"), 6);

    auto chapters = loadChapters(folder, *id);
    ASSERT_TRUE(chapters.ok());
    ASSERT_EQ(chapters->size(), 6000u);
    for (std::size_t i = 0; i < chapters->size(); ++i) {
        ASSERT_EQ((*chapters)[i].serial, static_cast<std::int64_t>(i + 1));
        ASSERT_EQ((*chapters)[i].complete, 0);
    }
    EXPECT_EQ((*chapters)[4].filename, "0005 第5章 开始.txt");
    EXPECT_EQ((*chapters)[5999].filename, "6000 第6000章 开始.txt");
    EXPECT_EQ((*chapters)[6].name, "a/b:c?");
    EXPECT_EQ((*chapters)[6].filename.find_first_of("/:?"), std::string::npos) << (*chapters)[6].filename;
    EXPECT_EQ((*chapters)[4].url, "http://127.0.0.1/book/1/5.html");

    auto log =
        getDatabFromSQL(folder, "SELECT task_id, url, name, time, savepath, chapter, capture FROM log");
    ASSERT_TRUE(log.ok()) << log.error();
    ASSERT_EQ(log->size(), 1u);
    const SqlRow& record = log->front();
    EXPECT_EQ(sqlInt(record[0]), 1);
    EXPECT_EQ(sqlText(record[1]), task.url);
    EXPECT_EQ(sqlText(record[2]), "It's a 'book'");
    EXPECT_TRUE(isTimeText(sqlText(record[3]))) << sqlText(record[3]);
    EXPECT_EQ(sqlText(record[4]), task.save);
    EXPECT_EQ(sqlInt(record[5]), 6000);
    EXPECT_EQ(sqlInt(record[6]), 0);
}

TEST_F(TaskStoreTest, SmallTaskPadsToTheDigitsOfTheCount) {
    auto id = storeTask(folder, makeTask("九", 9));
    ASSERT_TRUE(id.ok()) << id.error();
    auto chapters = loadChapters(folder, *id);
    ASSERT_TRUE(chapters.ok());
    EXPECT_EQ((*chapters)[4].filename, "5 第5章 开始.txt");
}

TEST_F(TaskStoreTest, FailureInTheMiddleKeepsNothing) {
    ASSERT_TRUE(createTaskTables(folder));
    ASSERT_TRUE(setDatabFromSQL(folder,
                                "CREATE TRIGGER refuse BEFORE INSERT ON ChaptersList WHEN NEW.serial = 3000 "
                                "BEGIN SELECT RAISE(ABORT, 'disk says no'); END",
                                {}, TASK_DB));
    auto id = storeTask(folder, makeTask("坏", 6000));
    ASSERT_FALSE(id.ok());
    EXPECT_NE(id.error().find("disk says no"), std::string::npos) << id.error();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CaptureTask"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CaptureSetup"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ChaptersList"), 0);
    // No history record announces a task that does not exist.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE name = 'log'", SYSTEM_DB), 0);
}

TEST_F(TaskStoreTest, RefusedTasks) {
    EXPECT_FALSE(storeTask(folder, makeTask("空", 0)).ok());
    EXPECT_FALSE(storeTask(programFolderAt(dir.path() / "absent"), makeTask("无处", 3)).ok());
    EXPECT_FALSE(loadTask(folder, 1).ok());
}

TEST_F(TaskStoreTest, CountsMarksResetAndDelete) {
    auto first = storeTask(folder, makeTask("一", 4));
    auto second = storeTask(folder, makeTask("二", 3));
    ASSERT_TRUE(first.ok() && second.ok());
    auto chapters = loadChapters(folder, *first);
    ASSERT_TRUE(chapters.ok());
    ASSERT_TRUE(markChaptersComplete(folder, {(*chapters)[0].id, (*chapters)[2].id}).ok());

    auto counts = loadTaskCounts(folder);
    ASSERT_TRUE(counts.ok());
    EXPECT_EQ(counts->at(*first).total, 4);
    EXPECT_EQ(counts->at(*first).complete, 2);
    EXPECT_EQ(counts->at(*second).total, 3);
    EXPECT_EQ(counts->at(*second).complete, 0);
    auto one = loadTaskCount(folder, *first);
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one->complete, 2);

    ASSERT_TRUE(resetTaskChapters(folder, *first).ok());
    EXPECT_EQ(loadTaskCount(folder, *first)->complete, 0);

    ASSERT_TRUE(deleteTaskRows(folder, *first).ok());
    auto tasks = loadTasks(folder);
    ASSERT_TRUE(tasks.ok());
    ASSERT_EQ(tasks->size(), 1u);
    EXPECT_EQ(tasks->front().name, "二");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ChaptersList"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CaptureSetup"), 6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM log", SYSTEM_DB), 2);  // history outlives the task
    EXPECT_EQ(loadTaskCount(folder, *first)->total, 0);

    // Ids are never reused.
    auto third = storeTask(folder, makeTask("三", 1));
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(*third, 3);
}

TEST_F(TaskStoreTest, CaptureRunnerUpdates) {
    auto id = storeTask(folder, makeTask("更新", 2));
    ASSERT_TRUE(id.ok());
    ASSERT_TRUE(updateTaskOutput(folder, *id, "/new/place", 7, "UTF-16").ok());
    ASSERT_TRUE(updateTaskCapture(folder, *id, 2).ok());
    ASSERT_TRUE(updateTaskFilename(folder, *id, "/new/place/更新.epub").ok());
    ASSERT_TRUE(updateLogCapture(folder, *id, 2).ok());
    auto row = loadTask(folder, *id);
    ASSERT_TRUE(row.ok());
    EXPECT_EQ(row->save, "/new/place");
    EXPECT_EQ(row->saveModel, 7);
    EXPECT_EQ(row->code, "UTF-16");
    EXPECT_EQ(row->capture, 2);
    EXPECT_EQ(row->filename, "/new/place/更新.epub");
    EXPECT_EQ(count("SELECT capture FROM log WHERE task_id = 1", SYSTEM_DB), 2);
}

// An update inserts a chapter between two others: the book is read back by serial, not by id.
TEST_F(TaskStoreTest, RewrittenChapterListReadsInItsNewOrder) {
    auto id = storeTask(folder, makeTask("连载", 3));
    auto other = storeTask(folder, makeTask("别的", 2));
    ASSERT_TRUE(id.ok() && other.ok());
    auto book = loadChapters(folder, *id);
    ASSERT_TRUE(book.ok());
    ASSERT_TRUE(markChaptersComplete(folder, {(*book)[0].id}).ok());
    std::vector<ChapterRow> rows = *book;
    rows[0].complete = 1;
    ChapterRow inserted;
    inserted.name = "第1.5章 插入";
    inserted.url = "http://127.0.0.1/book/1/15.html";
    rows.insert(rows.begin() + 1, inserted);
    rows.push_back({0, 0, 0, "第4章 新", "http://127.0.0.1/book/1/4.html", 0, ""});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].serial = static_cast<std::int64_t>(i) + 1;
        rows[i].filename = std::to_string(i + 1) + " " + rows[i].name + ".txt";
    }
    rows[2].url = "http://127.0.0.1/moved/2.html";
    ASSERT_TRUE(rewriteTaskChapters(folder, *id, rows).ok());

    auto back = loadChapters(folder, *id);
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back->size(), 5u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ((*back)[i].name, rows[i].name) << i;
        EXPECT_EQ((*back)[i].url, rows[i].url) << i;
        EXPECT_EQ((*back)[i].serial, static_cast<std::int64_t>(i) + 1) << i;
        EXPECT_EQ((*back)[i].filename, rows[i].filename) << i;
        EXPECT_EQ((*back)[i].complete, rows[i].complete) << i;
    }
    EXPECT_EQ((*back)[0].id, (*book)[0].id);  // kept rows keep their ids
    EXPECT_EQ(loadTask(folder, *id)->chapter, 5);
    EXPECT_EQ(count("SELECT chapter FROM log WHERE task_id = 1", SYSTEM_DB), 5);
    EXPECT_EQ(loadChapters(folder, *other)->size(), 2u);

    // A row of another task is refused, and nothing of the rewrite is kept.
    std::vector<ChapterRow> wrong = *back;
    wrong.push_back(loadChapters(folder, *other)->front());
    wrong.back().serial = 6;
    EXPECT_FALSE(rewriteTaskChapters(folder, *id, wrong).ok());
    EXPECT_EQ(loadChapters(folder, *id)->size(), 5u);
    EXPECT_EQ(loadTask(folder, *id)->chapter, 5);
}

}  // namespace
}  // namespace tomewick

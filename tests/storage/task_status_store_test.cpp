#include "storage/task_status_store.h"

#include <gtest/gtest.h>

#include "storage/database.h"
#include "storage/db_operations.h"
#include "storage/task_store.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

class TaskStatusStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());

    std::int64_t store(TaskStatus status) {
        NewTask task;
        task.name = "书";
        task.url = "http://127.0.0.1/book/";
        task.rules = makeRuleList(RuleSet{}, "自动检测", "同目录页");
        task.chapters = {{"第1章", "http://127.0.0.1/book/1.html"}};
        task.status = status;
        auto id = storeTask(folder, task);
        EXPECT_TRUE(id) << id.error();
        return id ? *id : 0;
    }
};

TEST_F(TaskStatusStoreTest, NewTasksKeepTheStatusTheyAreStoredWith) {
    const std::int64_t ongoing = store(TaskStatus::Ongoing);
    const std::int64_t finished = store(TaskStatus::Finished);
    auto all = loadTaskStatuses(folder);
    ASSERT_TRUE(all) << all.error();
    EXPECT_EQ(all->at(ongoing), TaskStatus::Ongoing);
    EXPECT_EQ(all->at(finished), TaskStatus::Finished);

    ASSERT_TRUE(setTaskStatus(folder, finished, TaskStatus::Ongoing));
    EXPECT_EQ(loadTaskStatus(folder, finished).valueOr(TaskStatus::Finished), TaskStatus::Ongoing);
    EXPECT_FALSE(setTaskStatus(folder, 999, TaskStatus::Finished));
    EXPECT_FALSE(loadTaskStatus(folder, 999));
}

// A task.db from before the column: its tasks become ongoing, and new tasks store their status.
TEST_F(TaskStatusStoreTest, AnOlderDatabaseGainsTheColumnWithEveryTaskOngoing) {
    {
        auto connection = Connection::open(folder.database(TASK_DB));
        ASSERT_TRUE(connection);
        ASSERT_TRUE(connection->exec(
            "CREATE TABLE CaptureTask (id Integer PRIMARY KEY AUTOINCREMENT, chapter Integer, capture "
            "Integer "
            "DEFAULT 0, name Text, url Text, complete Float DEFAULT 0, code Text DEFAULT '', save Text, "
            "saveModel Integer, filename Text DEFAULT '')"));
        ASSERT_TRUE(
            connection->exec("INSERT INTO CaptureTask (chapter, name, url) VALUES (3, '旧书', 'http://x/')"));
    }
    ASSERT_TRUE(createTaskTables(folder));
    EXPECT_EQ(loadTaskStatus(folder, 1).valueOr(TaskStatus::Finished), TaskStatus::Ongoing);
    // Running it again leaves the column as it is.
    ASSERT_TRUE(createTaskTables(folder));
    auto tasks = loadTasks(folder);
    ASSERT_TRUE(tasks);
    ASSERT_EQ(tasks->size(), 1u);
    EXPECT_EQ(tasks->front().name, "旧书");
    const std::int64_t added = store(TaskStatus::Finished);
    EXPECT_EQ(loadTaskStatus(folder, added).valueOr(TaskStatus::Ongoing), TaskStatus::Finished);
}

// The reads add the column themselves, for a database nothing has migrated yet.
TEST_F(TaskStatusStoreTest, ReadsMigrateWithoutTheTableCreation) {
    {
        auto connection = Connection::open(folder.database(TASK_DB));
        ASSERT_TRUE(connection);
        ASSERT_TRUE(
            connection->exec("CREATE TABLE CaptureTask (id Integer PRIMARY KEY AUTOINCREMENT, name Text)"));
        ASSERT_TRUE(connection->exec("INSERT INTO CaptureTask (name) VALUES ('旧书')"));
    }
    auto all = loadTaskStatuses(folder);
    ASSERT_TRUE(all) << all.error();
    EXPECT_EQ(all->at(1), TaskStatus::Ongoing);
}

TEST(TaskStatusWords, ParsesBothLanguages) {
    EXPECT_EQ(parseTaskStatus("ongoing"), TaskStatus::Ongoing);
    EXPECT_EQ(parseTaskStatus("连载中"), TaskStatus::Ongoing);
    EXPECT_EQ(parseTaskStatus("finished"), TaskStatus::Finished);
    EXPECT_EQ(parseTaskStatus("已完结"), TaskStatus::Finished);
    EXPECT_FALSE(parseTaskStatus("done"));
    EXPECT_EQ(taskStatusText(TaskStatus::Finished), "已完结");
}

}  // namespace
}  // namespace tomewick

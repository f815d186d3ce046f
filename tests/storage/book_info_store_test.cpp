// The book's information stored with its task (table BookInfo, added to a task.db of any age) and
// the book-info rules stored with a preset.

#include "storage/book_info_store.h"

#include <gtest/gtest.h>

#include "storage/db_operations.h"
#include "storage/preset_store.h"
#include "storage/task_store.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

class BookInfoStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());

    NewTask makeTask() {
        NewTask task;
        task.name = "山海书";
        task.url = "http://127.0.0.1/book/";
        task.code = "UTF-8";
        task.save = (dir.path() / "山海书").string();
        task.rules = makeRuleList(RuleSet{}, "自动检测", "同目录页");
        task.chapters = {{"第1章", "http://127.0.0.1/book/1.html"}};
        task.info = {"李白", "一行\n两行", "http://127.0.0.1/c.jpg", "玄幻", ""};
        task.infoRules.author = {"p", "class", "by"};
        task.infoRules.cover = {"div", "id", "fmimg"};
        return task;
    }
};

TEST_F(BookInfoStoreTest, StoredWithTheTaskAndGoneWithIt) {
    const NewTask task = makeTask();
    auto id = storeTask(folder, task);
    ASSERT_TRUE(id.ok()) << id.error();
    auto loaded = loadBookInfo(folder, *id);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->info, task.info);
    EXPECT_EQ(loaded->rules, task.infoRules);

    TaskBookInfo edited = *loaded;
    edited.info.author = "杜甫";
    ASSERT_TRUE(saveBookInfo(folder, *id, edited).ok());
    EXPECT_EQ(loadBookInfo(folder, *id)->info.author, "杜甫");

    ASSERT_TRUE(deleteTaskRows(folder, *id).ok());
    auto rows = getDatabFromSQL(folder, "SELECT count(*) FROM BookInfo", {}, TASK_DB);
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(sqlInt(rows->front()[0]), 0);
}

// A task.db written before the table existed: its tasks read as having no information.
TEST_F(BookInfoStoreTest, ATaskDbWithoutTheTableGainsIt) {
    ASSERT_TRUE(createTaskTables(folder));
    ASSERT_TRUE(setDatabFromSQL(folder,
                                "INSERT INTO CaptureTask (chapter, name, url, save, saveModel) "
                                "VALUES (1, '旧书', 'http://127.0.0.1/', '/tmp/x', 0)",
                                {}, TASK_DB));
    auto loaded = loadBookInfo(folder, 1);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(*loaded, TaskBookInfo{});
    ASSERT_TRUE(deleteTaskRows(folder, 1).ok());
}

TEST_F(BookInfoStoreTest, PresetRowsHoldTheRulesThatAreSet) {
    SiteRow site;
    site.name = "演示";
    site.url = "http://127.0.0.1/";
    site.domain = "127.0.0.1";
    BookInfoRules rules;
    rules.author = {"p", "", ""};
    auto id = insertWebSite(folder, site, RuleSet{}, rules);
    ASSERT_TRUE(id.ok()) << id.error();
    auto map = getDictFromDb(folder, *id);
    EXPECT_EQ(map.size(), STRS_RULES_DEFINE_NAMES.size() + 1);  // one row for the one part set
    EXPECT_EQ(bookRulesFromMap(map), rules);

    rules.author = {};
    rules.cover = {"img", "class", "cover"};
    ASSERT_TRUE(updateWebSite(folder, *id, site, RuleSet{}, &rules).ok());
    EXPECT_EQ(bookRulesFromMap(getDictFromDb(folder, *id)), rules);
    // An update that does not name them leaves them.
    ASSERT_TRUE(updateWebSite(folder, *id, site, RuleSet{}).ok());
    EXPECT_EQ(bookRulesFromMap(getDictFromDb(folder, *id)), rules);
}

}  // namespace
}  // namespace tomewick

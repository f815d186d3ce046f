#include "editor/task_draft.h"

#include <gtest/gtest.h>

#include "storage/db_operations.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {
namespace fs = std::filesystem;

TEST(TaskDraftTest, BlankBookNamesAreRefused) {
    for (const char* blank : {"", "   ", "\u3000", "\t\n"}) {
        Status status = checkBookName(blank);
        ASSERT_FALSE(status.ok()) << blank;
        EXPECT_NE(status.error().find("书籍名称"), std::string::npos);
    }
    EXPECT_TRUE(checkBookName("剑影江湖").ok());
    EXPECT_TRUE(checkBookName("O'Brien").ok());
}

TEST(TaskDraftTest, SaveFolderRuleReplacesTheLastComponent) {
    const fs::path fallback = "/data/download";
    struct Case {
        const char* folder;
        const char* book;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"/books/旧名", "新名", "/books/新名"},
        {"/books/picked/", "新名", "/books/新名"},  // a trailing separator is no component
        {"/books/picked//", "新名", "/books/新名"},
        {"/books/x", "a:b?c", "/books/a：b？c"},
        {"", "新名", "/data/download/新名"},
        {"/", "新名", "/新名"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(applySaveFolderRule(c.folder, c.book, fallback), c.result) << c.folder;
    }
}

class StoreEditedTaskTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());

    ChapterList chapters(int count) {
        std::vector<ChapterItem> rows;
        for (int i = 1; i <= count; ++i) {
            rows.push_back(
                {"第" + std::to_string(i) + "章", "http://127.0.0.1/c/" + std::to_string(i) + ".html"});
        }
        return ChapterList(std::move(rows));
    }
    std::string text(const std::string& sql, std::string_view db = TASK_DB) {
        auto rows = getDatabFromSQL(folder, sql, {}, db);
        return rows && !rows->empty() ? sqlText(rows->front().front()) : std::string("<none>");
    }
};

TEST_F(StoreEditedTaskTest, StoresTheFolderRuleAndTheSettingsValues) {
    Settings settings;
    settings.Code = "GBK";
    settings.SaveModel = 6;
    TaskDraft draft{"O'Brien: 夜", "http://127.0.0.1/book/", (dir.path() / "picked" / "chosen").string(),
                    makeRuleList(RuleSet{}, "UTF-8", "同目录页")};
    auto id = storeEditedTask(folder, settings, draft, chapters(3));
    ASSERT_TRUE(id.ok()) << id.error();
    const std::string save = (dir.path() / "picked" / "O'Brien： 夜").string();
    EXPECT_EQ(text("SELECT save FROM CaptureTask"), save);
    EXPECT_EQ(text("SELECT name FROM CaptureTask"), "O'Brien: 夜");
    EXPECT_EQ(text("SELECT code || '/' || saveModel FROM CaptureTask"), "GBK/6");
    EXPECT_EQ(text("SELECT savepath || '|' || name FROM log", SYSTEM_DB), save + "|O'Brien: 夜");
    EXPECT_EQ(text("SELECT count(*) FROM ChaptersList"), "3");
    EXPECT_TRUE(fs::is_directory(dir.path() / "picked"));  // the parent is made, the folder by the capture
}

// The output form chosen in the editor goes with the task; without a choice the setting does.
TEST_F(StoreEditedTaskTest, TheChosenOutputFormWinsOverTheSetting) {
    Settings settings;
    settings.SaveModel = 6;
    const struct {
        std::optional<int> chosen;
        const char* stored;
    } cases[] = {{std::nullopt, "6"}, {0, "0"}, {3, "3"}, {7, "7"}};
    for (const auto& c : cases) {
        TaskDraft draft{"书", "http://127.0.0.1/book/", (dir.path() / "x").string(),
                        makeRuleList(RuleSet{}, "UTF-8", "同目录页"), c.chosen};
        auto id = storeEditedTask(folder, settings, draft, chapters(2));
        ASSERT_TRUE(id.ok()) << id.error();
        EXPECT_EQ(text("SELECT saveModel FROM CaptureTask WHERE id = " + std::to_string(*id)), c.stored);
    }
}

TEST_F(StoreEditedTaskTest, BlankNameOrEmptyListStoresNothing) {
    TaskDraft draft{"  ", "http://127.0.0.1/book/", (dir.path() / "x").string(),
                    makeRuleList(RuleSet{}, "UTF-8", "同目录页")};
    EXPECT_FALSE(storeEditedTask(folder, Settings{}, draft, chapters(2)).ok());
    draft.bookName = "书";
    EXPECT_FALSE(storeEditedTask(folder, Settings{}, draft, chapters(0)).ok());
    const std::string count = text("SELECT count(*) FROM CaptureTask");  // "<none>": no table made either
    EXPECT_TRUE(count == "0" || count == "<none>") << count;
}

}  // namespace
}  // namespace tomewick

#include "storage/rule_set.h"

#include <gtest/gtest.h>

#include <set>

#include "storage/db_operations.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

using Map = std::map<std::string, std::string>;

TEST(RuleSet, KeyTableAndDefaultsAgree) {
    EXPECT_EQ(STRS_RULES_DEFINE_NAMES.front().label, "目录模式");
    EXPECT_EQ(STRS_RULES_DEFINE_NAMES[12].label, "章节分页");
    EXPECT_EQ(STRS_RULES_DEFINE_NAMES.back().label, "目录分页网址");
    std::set<std::string_view> keys, labels;
    const RuleSet fresh;
    for (const RuleKeyInfo& info : STRS_RULES_DEFINE_NAMES) {
        keys.insert(info.key);
        labels.insert(info.label);
        EXPECT_EQ(fresh.get(info.key), info.defaultValue) << info.key;
        RuleSet r;
        EXPECT_EQ(r.set(info.key, "x").ok(), !info.integer) << info.key;
    }
    EXPECT_EQ(keys.size(), 24u);
    EXPECT_EQ(labels.size(), 24u);
    EXPECT_EQ(fresh.toMap().size(), 24u);
}

TEST(RuleSet, SetFailuresNameTheKey) {
    RuleSet r;
    Status unknown = r.set("NoSuchKey", "1");
    ASSERT_FALSE(unknown.ok());
    EXPECT_NE(unknown.error().find("NoSuchKey"), std::string::npos);
    Status bad = r.set("DelAhead", "two");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("DelAhead"), std::string::npos);
    EXPECT_EQ(r.DelAhead, 0);
    ASSERT_TRUE(r.set("DelAhead", "7").ok());
    EXPECT_EQ(r.get("DelAhead"), "7");
    EXPECT_EQ(r.get("NoSuchKey"), "");
}

TEST(DecodePresetMap, EmptyMapGivesReadingDefaultsAndKeepsPageFields) {
    RuleSet current;
    current.PageModel = 1;
    current.PageUrl = "_p";
    current.DirPageModel = 1;
    current.DirPageUrl = "-x";
    current.BookNameTag = "h1";
    const RuleSet r = decodePresetMap({}, current);
    EXPECT_EQ(r.DirModel, 0);
    EXPECT_EQ(r.ContentModel, 0);
    EXPECT_EQ(r.TrimModel, 0);
    for (const std::string* text :
         {&r.DirTagName, &r.DirAttrName, &r.DirAttrValue, &r.BookNameTag, &r.BookNameAttr, &r.BookNameValue,
          &r.ContentTagName, &r.ContentAttrName, &r.ContentAttrValue, &r.CleanAd1, &r.CleanAd2}) {
        EXPECT_EQ(*text, "");
    }
    EXPECT_EQ(r.DirRegular, 0);
    EXPECT_EQ(r.AdRegular, 0);
    EXPECT_EQ(r.DelAhead, 0);
    EXPECT_EQ(r.DelBehind, 0);
    EXPECT_EQ(r.ContentPage, 1);
    EXPECT_EQ(r.DirPage, 1);
    EXPECT_EQ(r.PageModel, 1);
    EXPECT_EQ(r.PageUrl, "_p");
    EXPECT_EQ(r.DirPageModel, 1);
    EXPECT_EQ(r.DirPageUrl, "-x");
}

struct DecodeCase {
    Map stored;
    std::string key;       // field checked
    std::string expected;  // its text after decoding
};

class DecodeCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCases, FieldReadsAsExpected) {
    RuleSet current;
    current.PageModel = 1;
    current.PageUrl = "_cur";
    current.DirPageModel = 1;
    current.DirPageUrl = "_dcur";
    const DecodeCase& c = GetParam();
    EXPECT_EQ(decodePresetMap(c.stored, current).get(c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeCases,
    ::testing::Values(
        DecodeCase{{{"DirModel", "7"}}, "DirModel", "0"}, DecodeCase{{{"DirModel", "5"}}, "DirModel", "5"},
        DecodeCase{{{"DirModel", "-1"}}, "DirModel", "0"},
        DecodeCase{{{"ContentModel", "4"}}, "ContentModel", "0"},
        DecodeCase{{{"TrimModel", "6"}}, "TrimModel", "6"},
        DecodeCase{{{"TrimModel", "abc"}}, "TrimModel", "0"}, DecodeCase{{{"DelAhead", ""}}, "DelAhead", "0"},
        DecodeCase{{{"DelAhead", "x"}}, "DelAhead", "0"}, DecodeCase{{{"DelAhead", "4"}}, "DelAhead", "4"},
        DecodeCase{{{"AdRegular", "1"}}, "AdRegular", "1"},
        DecodeCase{{{"BookNameTag", "div"}}, "BookNameTag", "div"},
        // Table-of-contents paging by DirPage.
        DecodeCase{{{"DirPage", "0"}, {"DirPageModel", "0"}, {"DirPageUrl", "_n"}}, "DirPage", "0"},
        DecodeCase{{{"DirPage", "0"}, {"DirPageModel", "0"}, {"DirPageUrl", "_n"}}, "DirPageUrl", "_n"},
        DecodeCase{{{"DirPage", "1"}, {"DirPageModel", "0"}, {"DirPageUrl", "_n"}}, "DirPage", "1"},
        DecodeCase{{{"DirPage", "1"}, {"DirPageModel", "0"}, {"DirPageUrl", "_n"}}, "DirPageModel", "1"},
        DecodeCase{{{"DirPage", "1"}, {"DirPageModel", "0"}, {"DirPageUrl", "_n"}}, "DirPageUrl", "_dcur"},
        DecodeCase{{{"DirPage", "5"}, {"DirPageModel", "0"}, {"DirPageUrl", "_n"}}, "DirPage", "5"},
        DecodeCase{{{"DirPage", "5"}, {"DirPageModel", "0"}, {"DirPageUrl", "_n"}}, "DirPageModel", "0"},
        DecodeCase{{{"DirPage", "x"}}, "DirPage", "1"}, DecodeCase{{{"DirPage", "-3"}}, "DirPage", "1"},
        // Chapter paging by ContentPage.
        DecodeCase{{{"ContentPage", "1"}, {"PageModel", "0"}, {"PageUrl", "_n"}}, "PageUrl", "_cur"},
        DecodeCase{{{"ContentPage", "0"}, {"PageModel", "0"}, {"PageUrl", "_n"}}, "ContentPage", "1"},
        DecodeCase{{{"ContentPage", "0"}, {"PageModel", "0"}, {"PageUrl", "_n"}}, "PageModel", "1"},
        DecodeCase{{{"ContentPage", "3"}, {"PageModel", "0"}, {"PageUrl", "_n"}}, "ContentPage", "3"},
        DecodeCase{{{"ContentPage", "3"}, {"PageModel", "0"}, {"PageUrl", "_n"}}, "PageModel", "0"},
        DecodeCase{{{"ContentPage", "3"}, {"PageModel", "0"}, {"PageUrl", "_n"}}, "PageUrl", "_n"}));

// Values that break naive quoting or trimming.
RuleSet awkwardRules() {
    RuleSet r;
    r.DirModel = 4;
    r.DirTagName = "";
    r.DirAttrName = "class";
    r.DirAttrValue = "it's \"list\"";
    r.DirRegular = 1;
    r.BookNameTag = "h1";
    r.BookNameAttr = " id ";
    r.BookNameValue = "书名";
    r.ContentModel = 2;
    r.ContentAttrName = "id";
    r.ContentAttrValue = "content'; DROP TABLE CaptureSetup; --";
    r.ContentPage = 3;
    r.PageModel = 1;
    r.PageUrl = "_{}";
    r.TrimModel = 6;
    r.DelAhead = 2;
    r.DelBehind = 20;
    r.CleanAd1 = "\\s*请收藏.*?\\n";
    r.CleanAd2 = "(?i)www\\.[a-z]+\\.com\r\n第二行";
    r.AdRegular = 0;
    r.DirPage = 0;
    r.DirPageModel = 1;
    r.DirPageUrl = "";
    return r;
}

TEST(RuleList, OrderAndRoundTrip) {
    const RuleSet r = awkwardRules();
    const RuleList list = makeRuleList(r, "GBK", "同目录页");
    EXPECT_EQ(std::get<std::int64_t>(list[0]), 4);
    EXPECT_EQ(std::get<std::string>(list[11]), r.ContentAttrValue);
    EXPECT_EQ(std::get<std::int64_t>(list[12]), 3);
    EXPECT_EQ(std::get<std::int64_t>(list[20]), 0);
    EXPECT_EQ(std::get<std::string>(list[21]), "GBK");
    EXPECT_EQ(std::get<std::string>(list[22]), "同目录页");
    EXPECT_EQ(std::get<std::int64_t>(list[23]), 0);
    EXPECT_EQ(std::get<std::int64_t>(list[24]), 1);
    EXPECT_EQ(std::get<std::string>(list[25]), "");
    EXPECT_EQ(ruleSetFromList(list), r);
}

class RuleStorageTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());
    void SetUp() override {
        ASSERT_TRUE(createWebSiteTables(folder));
        ASSERT_TRUE(createTaskTables(folder));
    }
};

TEST_F(RuleStorageTest, PresetRowsRoundTripLosslessly) {
    const RuleSet r = awkwardRules();
    ASSERT_TRUE(createRuleSql(folder, 7, r));
    ASSERT_TRUE(createRuleSql(folder, 8, RuleSet{}));
    auto rows = getDatabFromSQL(folder, "SELECT name FROM CaptureSetup WHERE site_id = 7 ORDER BY id");
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 24u);
    for (std::size_t i = 0; i < 24; ++i) {
        EXPECT_EQ(sqlText((*rows)[i][0]), STRS_RULES_DEFINE_NAMES[i].key);
    }
    const Map map = getDictFromDb(folder, 7);
    EXPECT_EQ(map, r.toMap());
    EXPECT_EQ(decodePresetMap(map), r);
    EXPECT_EQ(decodePresetMap(getDictFromDb(folder, 8)), RuleSet{});
    EXPECT_TRUE(getDictFromDb(folder, 9).empty());
}

TEST_F(RuleStorageTest, LaterRowOfSameNameWins) {
    for (std::string_view v : {"1", "2"}) {
        ASSERT_TRUE(setDatabFromSQL(
            folder, "INSERT INTO CaptureSetup (site_id, name, value) VALUES (3, 'PageUrl', ?)",
            {std::string(v)}));
    }
    EXPECT_EQ(getDictFromDb(folder, 3).at("PageUrl"), "2");
}

TEST_F(RuleStorageTest, UpdateTouchesOnlyExistingRows) {
    // An old import: only the first 12 keys, plus a row of another name.
    for (std::size_t i = 0; i < 12; ++i) {
        ASSERT_TRUE(setDatabFromSQL(folder,
                                    "INSERT INTO CaptureSetup (site_id, name, value) VALUES (5, ?, 'old')",
                                    {std::string(STRS_RULES_DEFINE_NAMES[i].key)}));
    }
    ASSERT_TRUE(setDatabFromSQL(
        folder, "INSERT INTO CaptureSetup (site_id, name, value) VALUES (5, 'Other', 'keep')"));
    ASSERT_TRUE(createRuleSql(folder, 6, RuleSet{}));
    const RuleSet r = awkwardRules();
    ASSERT_TRUE(createRuleSql(folder, 5, r, 1));
    const Map map = getDictFromDb(folder, 5);
    EXPECT_EQ(map.size(), 13u);
    for (std::size_t i = 0; i < 12; ++i) {
        const std::string key(STRS_RULES_DEFINE_NAMES[i].key);
        EXPECT_EQ(map.at(key), r.get(key)) << key;
    }
    EXPECT_EQ(map.at("Other"), "keep");
    EXPECT_EQ(decodePresetMap(getDictFromDb(folder, 6)), RuleSet{});  // another site unchanged
    EXPECT_FALSE(createRuleSql(folder, 5, r, 2));
}

TEST_F(RuleStorageTest, TaskRowsHoldTheTypedColumnsAndFeedTheCaptureRules) {
    const RuleSet r = awkwardRules();
    const RuleList list = makeRuleList(r, "GBK", "BIG5");
    {
        auto c = Connection::open(folder.database(TASK_DB));
        ASSERT_TRUE(c.ok());
        ASSERT_TRUE(writeTaskRules(*c, 11, list).ok());
    }
    auto rows = getDatabFromSQL(folder,
                                "SELECT type, model, name, arrt, code, value, regular FROM CaptureSetup "
                                "WHERE task_id = 11 ORDER BY id",
                                {}, TASK_DB);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 6u);
    const std::vector<SqlRow> expected = {
        {std::int64_t{0}, std::int64_t{4}, "", "class", "GBK", r.DirAttrValue, std::int64_t{1}},
        {std::int64_t{1}, std::int64_t{2}, "", "id", "BIG5", r.ContentAttrValue, std::int64_t{0}},
        {std::int64_t{2}, std::int64_t{0}, "h1", " id ", "", "书名", std::int64_t{0}},
        {std::int64_t{3}, std::int64_t{3}, "1", "_{}", "", "", std::int64_t{0}},
        {std::int64_t{4}, std::int64_t{6}, "2", "20", r.CleanAd1, r.CleanAd2, std::int64_t{0}},
        {std::int64_t{5}, std::int64_t{0}, "1", "", "", "", std::int64_t{0}},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ((*rows)[i], expected[i]) << "type " << i;
    }
    auto capture = readCaptureRules(folder, 11);
    ASSERT_TRUE(capture.ok()) << capture.error();
    const std::array<std::string, 14> want = {"2", "",  "id", r.ContentAttrValue, "BIG5",     "3", "1", "_{}",
                                              "6", "2", "20", r.CleanAd1,         r.CleanAd2, "0"};
    EXPECT_EQ(*capture, want);
    EXPECT_FALSE(readCaptureRules(folder, 12).ok());

    // The whole list back (the contents walk of an update reads it).
    auto back = readTaskRules(folder, 11);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(ruleSetFromList(*back), r);
    EXPECT_EQ(ruleText((*back)[21]), "GBK");
    EXPECT_EQ(ruleText((*back)[22]), "BIG5");
    EXPECT_FALSE(readTaskRules(folder, 12).ok());
    ASSERT_TRUE(
        setDatabFromSQL(folder, "DELETE FROM CaptureSetup WHERE task_id = 11 AND type = 5", {}, TASK_DB));
    EXPECT_FALSE(readTaskRules(folder, 11).ok());
}

}  // namespace
}  // namespace tomewick

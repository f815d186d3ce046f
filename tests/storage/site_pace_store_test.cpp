// The learned pace per domain in system.db, in a real database file of a temporary program folder.

#include "storage/site_pace_store.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "storage/db_operations.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

class SitePaceStore : public ::testing::Test {
protected:
    test::TempDir m_dir{"tomewick-pace"};
    ProgramFolder m_folder = programFolderAt(m_dir.path());
};

TEST_F(SitePaceStore, NothingLearnedInAFreshFolder) {
    auto loaded = loadSitePace(m_folder, "www.example.test");
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_FALSE(loaded->has_value());
    auto all = loadSitePaces(m_folder);
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->empty());
}

TEST_F(SitePaceStore, SavesReplacesAndReadsBackByDomain) {
    SitePaceRecord first{
        "WWW.Example.test", 8, 2000, {"访问太频繁", "", "two\nlines", "Just a moment"}, "t1"};
    ASSERT_TRUE(saveSitePace(m_folder, first));
    ASSERT_TRUE(saveSitePace(m_folder, {"other.test", 2, 500, {}, "t1"}));
    // A later task on the same domain replaces what was learned, whatever the case of its name.
    ASSERT_TRUE(saveSitePace(m_folder, {"www.example.TEST", 5, 4000, {"访问太频繁", "Just a moment"}, "t2"}));

    auto loaded = loadSitePace(m_folder, "www.EXAMPLE.test");
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_TRUE(loaded->has_value());
    const SitePaceRecord& r = **loaded;
    EXPECT_EQ(r.domain, "www.example.test");
    EXPECT_EQ(r.threads, 5);
    EXPECT_EQ(r.delayMs, 4000);
    EXPECT_EQ(r.signatures, (std::vector<std::string>{"访问太频繁", "Just a moment"}));
    EXPECT_EQ(r.updated, "t2");

    auto all = loadSitePaces(m_folder);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0].domain, "other.test");
    EXPECT_TRUE((*all)[0].signatures.empty());
}

TEST_F(SitePaceStore, SignaturesWithBreaksAreDroppedNotSplit) {
    ASSERT_TRUE(saveSitePace(m_folder, {"a.test", 1, 0, {"two\nlines", "ok"}, ""}));
    EXPECT_EQ((*loadSitePace(m_folder, "a.test"))->signatures, (std::vector<std::string>{"ok"}));
    EXPECT_FALSE(saveSitePace(m_folder, {"", 1, 0, {}, ""}));
}

TEST_F(SitePaceStore, LivesBesideTheOtherSystemTablesAndLeavesThemAlone) {
    ASSERT_TRUE(createWebSiteTables(m_folder));
    ASSERT_TRUE(
        setDatabFromSQL(m_folder, "INSERT INTO WebSites (name, domain) VALUES ('s', 'http://a.test')"));
    ASSERT_TRUE(saveSitePace(m_folder, {"a.test", 3, 0, {}, ""}));
    auto tables =
        getDatabFromSQL(m_folder, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    ASSERT_TRUE(tables);
    std::vector<std::string> names;
    for (const SqlRow& row : *tables) {
        names.push_back(sqlText(row[0]));
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "SitePace"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "WebSites"), names.end());
    EXPECT_EQ(sqlInt((*getDatabFromSQL(m_folder, "SELECT count(*) FROM WebSites"))[0][0]), 1);
}

}  // namespace
}  // namespace tomewick

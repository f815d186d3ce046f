// The learned pace per host and port in system.db, in a real database file of a temporary program
// folder: records kept apart by port, the per-domain rows of older versions moved once, a pace forgotten.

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

    std::vector<std::string> tableNames() {
        auto tables =
            getDatabFromSQL(m_folder, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        std::vector<std::string> names;
        for (const SqlRow& row : tables.valueOr({})) {
            names.push_back(sqlText(row[0]));
        }
        return names;
    }
};

TEST_F(SitePaceStore, NothingLearnedInAFreshFolder) {
    auto loaded = loadSitePace(m_folder, "www.example.test", 443);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_FALSE(loaded->has_value());
    auto all = loadSitePaces(m_folder);
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->empty());
}

TEST_F(SitePaceStore, SavesReplacesAndReadsBackByHostAndPort) {
    SitePaceRecord first{
        "WWW.Example.test", 443, 8, 2000, {"访问太频繁", "", "two\nlines", "Just a moment"}, "t1"};
    ASSERT_TRUE(saveSitePace(m_folder, first));
    ASSERT_TRUE(saveSitePace(m_folder, {"other.test", 80, 2, 500, {}, "t1"}));
    // A later task on the same site replaces what was learned, whatever the case of its name.
    ASSERT_TRUE(
        saveSitePace(m_folder, {"www.example.TEST", 443, 5, 4000, {"访问太频繁", "Just a moment"}, "t2"}));

    auto loaded = loadSitePace(m_folder, "www.EXAMPLE.test", 443);
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_TRUE(loaded->has_value());
    const SitePaceRecord& r = **loaded;
    EXPECT_EQ(r.host, "www.example.test");
    EXPECT_EQ(r.port, 443);
    EXPECT_EQ(r.threads, 5);
    EXPECT_EQ(r.delayMs, 4000);
    EXPECT_EQ(r.signatures, (std::vector<std::string>{"访问太频繁", "Just a moment"}));
    EXPECT_EQ(r.updated, "t2");

    auto all = loadSitePaces(m_folder);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0].host, "other.test");
    EXPECT_TRUE((*all)[0].signatures.empty());
}

// Two servers on one host: what one taught is not the other's.
TEST_F(SitePaceStore, TwoPortsOfOneHostAreTwoSites) {
    ASSERT_TRUE(saveSitePace(m_folder, {"127.0.0.1", 8123, 2, 900, {}, ""}));
    ASSERT_TRUE(saveSitePace(m_folder, {"127.0.0.1", 8808, 0, 0, {"请稍后"}, ""}));
    EXPECT_EQ((*loadSitePace(m_folder, "127.0.0.1", 8123))->threads, 2);
    EXPECT_EQ((*loadSitePace(m_folder, "127.0.0.1", 8808))->threads, 0);
    EXPECT_FALSE(loadSitePace(m_folder, "127.0.0.1", 80)->has_value());
}

TEST_F(SitePaceStore, SignaturesWithBreaksAreDroppedNotSplit) {
    ASSERT_TRUE(saveSitePace(m_folder, {"a.test", 80, 1, 0, {"two\nlines", "ok"}, ""}));
    EXPECT_EQ((*loadSitePace(m_folder, "a.test", 80))->signatures, (std::vector<std::string>{"ok"}));
    EXPECT_FALSE(saveSitePace(m_folder, {"", 80, 1, 0, {}, ""}));
}

TEST_F(SitePaceStore, LivesBesideTheOtherSystemTablesAndLeavesThemAlone) {
    ASSERT_TRUE(createWebSiteTables(m_folder));
    ASSERT_TRUE(
        setDatabFromSQL(m_folder, "INSERT INTO WebSites (name, domain) VALUES ('s', 'http://a.test')"));
    ASSERT_TRUE(saveSitePace(m_folder, {"a.test", 80, 3, 0, {}, ""}));
    const std::vector<std::string> names = tableNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "HostPace"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "WebSites"), names.end());
    EXPECT_EQ(sqlInt((*getDatabFromSQL(m_folder, "SELECT count(*) FROM WebSites"))[0][0]), 1);
}

// An older version kept one row per domain, whatever port it was learned on, and stored the Thread
// setting of its day as the captures at once even where the site never refused.
TEST_F(SitePaceStore, TheRowsPerDomainOfAnOlderVersionMoveOnceToTheUsualPorts) {
    ASSERT_TRUE(setDatabFromSQL(m_folder,
                                "CREATE TABLE SitePace (domain Text PRIMARY KEY, threads Integer, "
                                "delay_ms Integer, signatures Text, updated Text)"));
    ASSERT_TRUE(setDatabFromSQL(m_folder,
                                "INSERT INTO SitePace VALUES ('Strict.test', 3, 250, '请稍后再试', 'old'), "
                                "('calm.test', 5, 0, '', 'old'), ('', 9, 9, '', '')"));
    auto all = loadSitePaces(m_folder);
    ASSERT_TRUE(all) << all.error();
    ASSERT_EQ(all->size(), 4u);
    struct Case {
        std::string host;
        int port, threads;
        std::int64_t delay;
    };
    const std::vector<Case> cases = {{"calm.test", 80, 0, 0},
                                     {"calm.test", 443, 0, 0},
                                     {"strict.test", 80, 3, 250},
                                     {"strict.test", 443, 3, 250}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const SitePaceRecord& r = (*all)[i];
        EXPECT_EQ(r.host, cases[i].host);
        EXPECT_EQ(r.port, cases[i].port);
        EXPECT_EQ(r.threads, cases[i].threads) << r.host;
        EXPECT_EQ(r.delayMs, cases[i].delay) << r.host;
    }
    EXPECT_EQ((*all)[2].signatures, (std::vector<std::string>{"请稍后再试"}));
    const std::vector<std::string> names = tableNames();
    EXPECT_EQ(std::find(names.begin(), names.end(), "SitePace"), names.end());
    // Once: what is learned later is not overwritten by the old rows again.
    ASSERT_TRUE(saveSitePace(m_folder, {"strict.test", 80, 1, 2000, {}, "new"}));
    EXPECT_EQ((*loadSitePace(m_folder, "strict.test", 80))->threads, 1);
}

TEST_F(SitePaceStore, AForgottenPaceKeepsTheSignatures) {
    ASSERT_TRUE(saveSitePace(m_folder, {"a.test", 80, 2, 800, {"请稍后"}, ""}));
    ASSERT_TRUE(saveSitePace(m_folder, {"b.test", 80, 2, 800, {}, ""}));
    struct Case {
        std::string host;
        bool forgot;
        bool rowStays;
    };
    for (const Case& c : std::vector<Case>{{"a.test", true, true},
                                           {"b.test", true, false},
                                           {"a.test", false, true},
                                           {"none.test", false, false}}) {
        auto forgot = forgetSitePace(m_folder, c.host, 80);
        ASSERT_TRUE(forgot) << forgot.error();
        EXPECT_EQ(*forgot, c.forgot) << c.host;
        auto after = loadSitePace(m_folder, c.host, 80);
        ASSERT_TRUE(after);
        ASSERT_EQ(after->has_value(), c.rowStays) << c.host;
        if (c.rowStays) {
            EXPECT_EQ((*after)->threads, 0);
            EXPECT_EQ((*after)->delayMs, 0);
            EXPECT_EQ((*after)->signatures, (std::vector<std::string>{"请稍后"}));
        }
    }
}

}  // namespace
}  // namespace tomewick

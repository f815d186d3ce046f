#include "storage/site_store.h"

#include <gtest/gtest.h>

#include "storage/db_operations.h"
#include "storage/log_store.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

class SiteStore : public ::testing::Test {
protected:
    test::TempDir m_dir{"tomewick-sites"};
    ProgramFolder m_folder = programFolderAt(m_dir.path());

    std::int64_t add(const std::string& name, const std::string& note = {}, int rules = 2) {
        SiteRow site;
        site.name = name;
        site.domain = "http://" + name + ".example.com";
        site.note = note;
        site.sort = *countSites(m_folder) + 1;
        std::vector<SiteRule> rows;
        rows.reserve(static_cast<std::size_t>(rules));
        for (int i = 0; i < rules; ++i) {
            rows.emplace_back("DirModel", std::to_string(i));
        }
        return *insertPresetSite(m_folder, site, rows);
    }
    std::int64_t count(const std::string& sql) { return sqlInt((*getDatabFromSQL(m_folder, sql))[0][0]); }
};

TEST_F(SiteStore, InsertGivesTheNewIdAndDeleteTakesTheRulesAlong) {
    std::vector<std::int64_t> ids;
    ids.reserve(16);
    for (int i = 0; i < 16; ++i) {
        ids.push_back(add("s" + std::to_string(i)));
    }
    EXPECT_EQ(ids[2], 3);
    // A row inserted behind the store's back does not change what the next insert reports.
    setDatabFromSQL(m_folder, "INSERT INTO WebSites (id, name) VALUES (100, 'x')");
    EXPECT_EQ(add("next"), 101);
    ASSERT_TRUE(deleteSites(m_folder, {3, 15}).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM WebSites WHERE id IN (3, 15)"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CaptureSetup WHERE site_id IN (3, 15)"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM WebSites"), 16);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CaptureSetup"), 30);
}

TEST_F(SiteStore, KeywordMatchesNameDomainOrNoteAndSortOrders) {
    const std::int64_t a = add("alpha", "it's 100% fine");
    const std::int64_t b = add("beta");
    const std::int64_t c = add("gamma", "beta fan");
    ASSERT_TRUE(updateSiteSort(m_folder, {c, a, b}).ok());
    auto names = [this](const std::string& keyword) {
        std::vector<std::string> out;
        auto sites = loadSites(m_folder, keyword);
        for (const SiteRow& s : *sites) {
            out.push_back(s.name);
        }
        return out;
    };
    EXPECT_EQ(names(""), (std::vector<std::string>{"gamma", "alpha", "beta"}));
    EXPECT_EQ(names("beta"), (std::vector<std::string>{"gamma", "beta"}));
    EXPECT_EQ(names("it's"), (std::vector<std::string>{"alpha"}));
    EXPECT_EQ(names("g_mma"), (std::vector<std::string>{"gamma"}));  // "_" keeps its pattern meaning
    EXPECT_TRUE(names("nothing").empty());
}

TEST_F(SiteStore, HistoryRecordsDeleteAndClear) {
    createLogTable(m_folder);
    for (int i = 0; i < 4; ++i) {
        setDatabFromSQL(m_folder, "INSERT INTO log (task_id, name, chapter, capture) VALUES (?, ?, 10, 0)",
                        {std::int64_t{i}, "书" + std::to_string(i)});
    }
    EXPECT_EQ(*deleteLogRecords(m_folder, {2, 4, 99}), 2);
    auto left = loadLogRecords(m_folder);
    ASSERT_EQ(left->size(), 2u);
    EXPECT_EQ((*left)[1].name, "书2");
    EXPECT_EQ(loadLogRecords(m_folder, {3})->front().task_id, 2);
    EXPECT_EQ(*clearLogRecords(m_folder), 2);
    EXPECT_TRUE(loadLogRecords(m_folder)->empty());
}

}  // namespace
}  // namespace tomewick

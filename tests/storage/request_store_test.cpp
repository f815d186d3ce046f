#include "storage/request_store.h"

#include <gtest/gtest.h>

#include "storage/db_operations.h"
#include "storage/preset_store.h"
#include "storage/settings.h"
#include "storage/task_store.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

class RequestStore : public ::testing::Test {
protected:
    test::TempDir m_dir{"tomewick-request-store"};
    ProgramFolder m_folder = programFolderAt(m_dir.path());

    std::int64_t addPreset(const std::string& domain, const RequestProfile& request) {
        SiteRow site;
        site.name = domain;
        site.url = domain + "/b/";
        site.domain = domain;
        auto id = insertWebSite(m_folder, site, RuleSet{});
        EXPECT_TRUE(id.ok());
        EXPECT_TRUE(writePresetRequest(m_folder, *id, request).ok());
        return *id;
    }
    std::int64_t addTask(const std::string& url, const RequestProfile& request) {
        NewTask task;
        task.name = "书";
        task.url = url;
        task.save = (m_dir.path() / "书").string();
        task.rules = makeRuleList(RuleSet{}, "UTF-8", "UTF-8");
        task.chapters = {{"第1章", url + "1.html"}};
        task.request = request;
        auto id = storeTask(m_folder, task);
        EXPECT_TRUE(id.ok()) << id.error();
        return *id;
    }
};

TEST_F(RequestStore, ATaskAsksWithItsOwnThenItsPresetsThenTheSettingsProxy) {
    RequestProfile preset;
    preset.referer = std::string(STR_REFERER_CONTENTS);
    preset.headers = {{"X-Site", "1"}};
    addPreset("http://a.test", preset);
    Settings settings = loadSettings(m_folder);
    settings.Proxy = "http://127.0.0.1:3128";
    ASSERT_TRUE(saveSettings(m_folder, settings));

    RequestProfile own;
    own.userAgent = "Reader/3";
    const std::int64_t withOwn = addTask("http://a.test/book/", own);
    const std::int64_t without = addTask("http://a.test/other/", {});
    const std::int64_t elsewhere = addTask("http://b.test/book/", {});

    RequestProfile expectOwn = own;
    expectOwn.proxy = settings.Proxy;
    EXPECT_EQ(requestProfileForTask(m_folder, withOwn, "http://a.test/book/"), expectOwn);
    RequestProfile expectPreset = preset;
    expectPreset.proxy = settings.Proxy;
    EXPECT_EQ(requestProfileForTask(m_folder, without, "http://a.test/other/"), expectPreset);
    RequestProfile expectNone;
    expectNone.proxy = settings.Proxy;
    EXPECT_EQ(requestProfileForTask(m_folder, elsewhere, "http://b.test/book/"), expectNone);

    // The task's rows sit among its rule rows and leave the rules as they were.
    EXPECT_TRUE(readTaskRules(m_folder, withOwn).ok());
    ASSERT_TRUE(deleteTaskRows(m_folder, withOwn).ok());
    EXPECT_TRUE(readTaskRequest(m_folder, withOwn).empty());
}

TEST_F(RequestStore, RowsThatFailTheirCheckAreLeftOut) {
    const std::int64_t id = addPreset("http://c.test", {});
    ASSERT_TRUE(setDatabFromSQL(m_folder, "INSERT INTO CaptureSetup (site_id, name, value) VALUES (?, ?, ?)",
                                {id, std::string("Headers"), std::string("X-A: 1\nHost: evil.test")}));
    ASSERT_TRUE(setDatabFromSQL(m_folder, "INSERT INTO CaptureSetup (site_id, name, value) VALUES (?, ?, ?)",
                                {id, std::string("UserAgent"), std::string("Reader/4")}));
    const RequestProfile read = readPresetRequest(m_folder, id);
    EXPECT_TRUE(read.headers.empty());
    EXPECT_EQ(read.userAgent, "Reader/4");
    // The preset's rules are read as before.
    EXPECT_EQ(decodePresetMap(getDictFromDb(m_folder, id)), RuleSet{});
}

}  // namespace
}  // namespace tomewick

#include "storage/preset_store.h"

#include <gtest/gtest.h>

#include "storage/db_operations.h"
#include "storage/task_store.h"
#include "support/sample_task.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

struct PresetFolder {
    test::TempDir dir{"tomewick-presets"};
    ProgramFolder folder = programFolderAt(dir.path());

    std::int64_t add(const std::string& name, const std::string& domain) {
        SiteRow site;
        site.name = name;
        site.url = domain + "/book/index.html";
        site.domain = domain;
        site.note = "第一行\n第二行";
        auto id = insertWebSite(folder, site, RuleSet{});
        EXPECT_TRUE(id.ok()) << id.error();
        return id.valueOr(0);
    }
};

std::vector<std::string> names(const Result<std::vector<SiteRow>>& sites) {
    std::vector<std::string> out;
    for (const SiteRow& s : sites.valueOr({})) {
        out.push_back(s.name);
    }
    return out;
}

TEST(PresetStore, InsertStoresTheRowAnd24RuleRowsWithSortAfterTheLastId) {
    PresetFolder p;
    const auto first = p.add("甲站", "http://a.test");
    const auto second = p.add("乙站", "http://b.test");
    auto site = loadSite(p.folder, second);
    ASSERT_TRUE(site.ok());
    EXPECT_EQ(site->sort, first + 1);
    EXPECT_EQ(site->note, "第一行\n第二行");
    EXPECT_EQ(getDictFromDb(p.folder, second).size(), 24u);
    EXPECT_EQ(names(loadSites(p.folder)), (std::vector<std::string>{"甲站", "乙站"}));
}

TEST(PresetStore, DomainLookupsTakeTheTypedTextLiterally) {
    PresetFolder p;
    p.add("甲站", "http://www.a-b.test");
    p.add("乙站", "http://wwwXa-b.test");
    p.add("丙站", "https://c.test");
    EXPECT_EQ(names(findWebSitesByDomain(p.folder, "http://www.a-b.test")),
              (std::vector<std::string>{"甲站"}));
    EXPECT_EQ(names(findWebSitesByDomain(p.folder, "HTTP://WWW.A-B.TEST")),
              (std::vector<std::string>{"甲站"}));
    // "_" and "%" are characters, not wildcards.
    EXPECT_TRUE(names(findWebSitesByDomain(p.folder, "http://www_a-b.test")).empty());
    EXPECT_TRUE(names(findWebSitesByDomain(p.folder, "http://%")).empty());
    EXPECT_EQ(names(findWebSitesByDomain(p.folder, "a-b.test")).size(), 2u);
    EXPECT_TRUE(names(findWebSitesByDomain(p.folder, "http://c.test")).empty());
    EXPECT_TRUE(*existsWebSiteDomain(p.folder, "HTTPS://C.TEST"));
    EXPECT_FALSE(*existsWebSiteDomain(p.folder, "https://c.tes_"));
    EXPECT_FALSE(*existsWebSiteDomain(p.folder, "https://c"));
}

TEST(PresetStore, UpdateKeepsSortAndRefusesAMissingPresetWithoutWriting) {
    PresetFolder p;
    const auto id = p.add("甲站", "http://a.test");
    SiteRow changed;
    changed.name = "甲站新";
    changed.url = "http://a.test/2/";
    changed.domain = "http://a.test";
    RuleSet rules;
    rules.DirTagName = "dd";
    ASSERT_TRUE(updateWebSite(p.folder, id, changed, rules).ok());
    auto site = loadSite(p.folder, id);
    EXPECT_EQ(site->name, "甲站新");
    EXPECT_EQ(site->sort, 1);
    EXPECT_EQ(getDictFromDb(p.folder, id).at("DirTagName"), "dd");
    EXPECT_FALSE(updateWebSite(p.folder, id + 5, changed, rules).ok());
}

TEST(PresetStore, TasksFoundByAddressInOtherCaseButNotByWildcards) {
    PresetFolder p;
    test::SampleTask task;
    task.name = "星河旅人";
    task.url = "http://127.0.0.1:1/Utf8/index.html";
    ASSERT_TRUE(test::storeSampleTask(p.folder, task).ok());
    auto found = findTasksByUrl(p.folder, "HTTP://127.0.0.1:1/utf8/INDEX.html");
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().name, "星河旅人");
    EXPECT_TRUE(findTasksByUrl(p.folder, "http://127.0.0.1:1/utf8/%")->empty());
    EXPECT_TRUE(findTasksByUrl(p.folder, "http://127.0.0.1:1/utf8/index_html")->empty());
}

}  // namespace
}  // namespace tomewick

// Presets checked against the demo site: a good check keeps its sample, and a site that changed its
// layout under the preset names the step that broke and how it compares with the sample.

#include "sites/preset_check.h"

#include <gtest/gtest.h>

#include <chrono>

#include "demo_site/demo_site.h"
#include "storage/request_store.h"
#include "storage/site_store.h"
#include "storage/site_store_sample.h"
#include "support/demo_rules.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

class PresetCheckTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());
    demo::DemoSite site;
    std::vector<std::chrono::milliseconds> waits;
    PresetCheckPolicy policy{5, 0, [this](std::chrono::milliseconds ms) { waits.push_back(ms); }};

    void SetUp() override { ASSERT_GT(site.start(), 0); }

    std::int64_t addPreset(const std::string& bookId, const std::string& url = {}) {
        const demo::DemoBook& book = test::demoBook(bookId);
        SiteRow row;
        row.name = book.name + "网";
        row.code = book.code;
        row.textCode = "同目录页";
        row.url = url.empty() ? site.url(book.tocPath) : url;
        row.domain = row.url;
        std::vector<SiteRule> rules(book.rules.begin(), book.rules.end());
        auto id = insertPresetSite(folder, row, rules);
        EXPECT_TRUE(id) << id.error();
        return id ? *id : 0;
    }

    PresetCheck checkOne(std::int64_t id) {
        auto checks = checkPresets(folder, {id}, policy);
        EXPECT_EQ(checks.size(), 1u);
        return checks.empty() ? PresetCheck{} : checks.front();
    }
};

TEST_F(PresetCheckTest, AGoodCheckKeepsItsSample) {
    const std::int64_t id = addPreset("utf8");
    const PresetCheck first = checkOne(id);
    EXPECT_EQ(first.broken, CheckStep::None) << first.result;
    EXPECT_FALSE(first.hadSample);
    auto sample = loadPresetSample(folder, id);
    ASSERT_TRUE(sample && *sample);
    const PresetSample& s = **sample;
    EXPECT_EQ(s.tocUrl, site.url("/utf8/index.html"));
    EXPECT_EQ(s.bookName, "星河旅人");
    EXPECT_EQ(s.chapters, 6);
    EXPECT_EQ(s.firstTitle, "第1章 出发");
    EXPECT_EQ(s.lastTitle, test::demoBook("utf8").chapterTitles.back());
    EXPECT_EQ(s.chapterUrl, site.url("/utf8/1.html"));
    EXPECT_EQ(s.firstLine, site.chapterText("utf8", 0).substr(0, site.chapterText("utf8", 0).find('\n')));
    EXPECT_GT(s.textLength, 50);
    EXPECT_EQ(first.result, "正常：目录6个链接，书名“星河旅人”，正文" + std::to_string(s.textLength) + "字");
    auto checks = loadPresetChecks(folder);
    ASSERT_TRUE(checks);
    EXPECT_EQ(checks->at(id).result, first.result);
    EXPECT_FALSE(checks->at(id).checked.empty());

    // The next check goes by the sample.
    const PresetCheck second = checkOne(id);
    EXPECT_EQ(second.broken, CheckStep::None) << second.result;
    EXPECT_TRUE(second.hadSample);
}

// A preset whose chapter text a script writes checks good only when its request settings render the
// chapter, as its tasks read it.
TEST_F(PresetCheckTest, APresetIsCheckedWithItsRequestSettings) {
    demo::DemoOptions options;
    options.guardedBooks = true;
    demo::DemoSite guarded(options);
    ASSERT_GT(guarded.start(), 0);
    demo::DemoBook book;
    for (const auto& b : guarded.books()) {
        book = b.id == "script" ? b : book;
    }
    SiteRow row;
    row.name = book.name + "网";
    row.code = book.code;
    row.textCode = "同目录页";
    row.url = guarded.url(book.tocPath);
    row.domain = row.url;
    std::vector<SiteRule> rules(book.rules.begin(), book.rules.end());
    auto id = insertPresetSite(folder, row, rules);
    ASSERT_TRUE(id) << id.error();
    const PresetCheck plain = checkOne(*id);
    EXPECT_EQ(plain.broken, CheckStep::Chapter);
    EXPECT_EQ(plain.result, "章节规则：正文为空");
    RequestProfile rendered;
    rendered.render = RENDER_CHAPTERS;
    ASSERT_TRUE(writePresetRequest(folder, *id, rendered).ok());
    const PresetCheck asked = checkOne(*id);
    EXPECT_EQ(asked.broken, CheckStep::None) << asked.result;
    EXPECT_NE(asked.result.find("书名“" + book.name + "”"), std::string::npos) << asked.result;
}

struct LayoutCase {
    const char* name;
    demo::DemoLayout layout;
    CheckStep step;
    const char* result;  // {N}: the sample's text length
};

class PresetCheckLayouts : public PresetCheckTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PresetCheckLayouts, TheBrokenStepIsNamed) {
    const std::int64_t id = addPreset("utf8");
    ASSERT_EQ(checkOne(id).broken, CheckStep::None);
    const PresetSample before = **loadPresetSample(folder, id);
    site.setLayout(GetParam().layout);
    const PresetCheck check = checkOne(id);
    std::string expected = GetParam().result;
    if (const auto at = expected.find("{N}"); at != std::string::npos) {
        expected.replace(at, 3, std::to_string(before.textLength));
    }
    EXPECT_EQ(check.broken, GetParam().step);
    EXPECT_EQ(check.result, expected);
    // A broken check keeps the good sample and says how it went.
    EXPECT_EQ((*loadPresetSample(folder, id))->sampled, before.sampled);
    EXPECT_EQ(loadPresetChecks(folder)->at(id).result, expected);
    // Back as it was, the preset is good again.
    site.setLayout(demo::DemoLayout::Original);
    EXPECT_EQ(checkOne(id).broken, CheckStep::None);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PresetCheckLayouts,
                         ::testing::Values(LayoutCase{"NoChapterList", demo::DemoLayout::NoChapterList,
                                                      CheckStep::Contents, "目录规则：0个链接（上次6个）"},
                                           LayoutCase{"NoBookName", demo::DemoLayout::NoBookName,
                                                      CheckStep::BookName, "书名：空（上次“星河旅人”）"},
                                           LayoutCase{"NoChapterText", demo::DemoLayout::NoChapterText,
                                                      CheckStep::Chapter, "章节规则：正文为空"},
                                           LayoutCase{"ShortChapters", demo::DemoLayout::ShortChapters,
                                                      CheckStep::Chapter,
                                                      "章节规则：正文只有18字（上次{N}字）"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(PresetCheckTest, ASiteThatDoesNotAnswerIsUnreachable) {
    const std::int64_t missing = addPreset("utf8", site.url("/gone/index.html"));
    std::int64_t down = 0;
    {
        demo::DemoSite gone;
        ASSERT_GT(gone.start(), 0);
        down = addPreset("gbk", gone.url(test::demoBook("gbk").tocPath));
    }
    EXPECT_EQ(checkOne(missing).result, "网站无法访问：服务器返回 404");
    EXPECT_EQ(checkOne(down).result, "网站无法访问：没有回应（连接失败或超时）");
    EXPECT_EQ(checkOne(down).broken, CheckStep::Site);
    EXPECT_FALSE(*loadPresetSample(folder, down));
}

// Checks run one after the other; two on one site wait between them.
TEST_F(PresetCheckTest, TwoPresetsOfOneSiteWaitBetween) {
    addPreset("utf8");
    addPreset("gbk");
    addPreset("seq");
    const auto checks = checkPresets(folder, {}, policy);
    ASSERT_EQ(checks.size(), 3u);
    for (const auto& check : checks) {
        EXPECT_EQ(check.broken, CheckStep::None) << check.name << ": " << check.result;
    }
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_GE(waits.front(), CHECK_SAME_SITE_GAP);
}

}  // namespace
}  // namespace tomewick

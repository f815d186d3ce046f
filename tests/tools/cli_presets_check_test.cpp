// tomewick-cli presets check against the demo site: every preset good, then one whose site changed its
// layout names the broken step, as text and as JSON.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>

#include "demo_site/demo_site.h"
#include "storage/site_store.h"
#include "storage/site_store_sample.h"
#include "support/cli_run.h"
#include "support/demo_rules.h"
#include "support/temp_dir.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class CliPresetsCheck : public ::testing::Test {
protected:
    TempDir dir;
    fs::path program = dir.path() / "program";
    ProgramFolder folder = programFolderAt(program);
    demo::DemoSite site;

    void SetUp() override {
        const char* bin = std::getenv("TOMEWICK_BIN_DIR");
        if (!fs::exists(fs::path(bin ? bin : ".") / "tomewick-cli")) {
            GTEST_SKIP() << "tomewick-cli not built";
        }
        ASSERT_GT(site.start(), 0);
        fs::create_directories(folder.data);
    }

    CliRun cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--program-dir", program.string(), "presets", "check"});
        return runCli(args);
    }

    std::int64_t addPreset(const std::string& bookId) {
        const demo::DemoBook& book = demoBook(bookId);
        SiteRow row;
        row.name = book.name + "网";
        row.code = book.code;
        row.textCode = "同目录页";
        row.url = site.url(book.tocPath);
        row.domain = row.url;
        auto id = insertPresetSite(folder, row, std::vector<SiteRule>(book.rules.begin(), book.rules.end()));
        EXPECT_TRUE(id) << id.error();
        return id ? *id : 0;
    }
};

TEST_F(CliPresetsCheck, ALayoutChangeNamesTheBrokenStep) {
    const std::int64_t utf8 = addPreset("utf8");
    const std::int64_t gbk = addPreset("gbk");
    CliRun run = cli({});
    EXPECT_EQ(run.code, 0) << run.err;
    auto lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0].rfind(std::to_string(utf8) + "\t星河旅人网\t正常：目录6个链接，书名“星河旅人”", 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[1].rfind(std::to_string(gbk) + "\t剑影江湖网\t正常：", 0), 0u) << lines[1];

    // The site no longer lists its chapters in <dd>: only the preset that reads them breaks.
    site.setLayout(demo::DemoLayout::NoChapterList);
    run = cli({"--json"});
    EXPECT_EQ(run.code, 1) << run.err;
    lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    const auto first = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(first["id"], utf8);
    EXPECT_EQ(first["ok"], false);
    EXPECT_EQ(first["step"], "contents");
    EXPECT_EQ(first["result"], "目录规则：0个链接（上次6个）");
    EXPECT_EQ(first["sampled"], true);
    EXPECT_EQ(nlohmann::json::parse(lines[1])["ok"], true);

    // Its chapters lose their text element: named by id, the chapter step breaks.
    site.setLayout(demo::DemoLayout::NoChapterText);
    run = cli({std::to_string(utf8)});
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_EQ(run.out, std::to_string(utf8) + "\t星河旅人网\t章节规则：正文为空\n");
    const auto checks = loadPresetChecks(folder);
    ASSERT_TRUE(checks);
    EXPECT_EQ(checks->at(utf8).result, "章节规则：正文为空");
}

TEST_F(CliPresetsCheck, NothingToCheckIsSaid) {
    CliRun run = cli({});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("没有可检查的预设网站"), std::string::npos) << run.err;
    addPreset("seq");
    EXPECT_EQ(cli({"99"}).code, 1);
    EXPECT_EQ(cli({"abc"}).code, 2);
}

}  // namespace
}  // namespace tomewick::test

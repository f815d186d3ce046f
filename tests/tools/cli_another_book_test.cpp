// `update` when the contents address now serves another book: refused with the reason and the task
// untouched; with --force the other book's chapters are added as asked.

#include <gtest/gtest.h>

#include "demo_site/demo_misbehaviour.h"
#include "demo_site/demo_site.h"
#include "storage/task_store.h"
#include "support/cli_run.h"
#include "support/demo_rules.h"
#include "support/temp_dir.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

TEST(CliAnotherBook, UpdateRefusesAnotherBookUnlessForced) {
    const char* bin = std::getenv("TOMEWICK_BIN_DIR");
    if (!fs::exists(fs::path(bin ? bin : ".") / "tomewick-cli")) {
        GTEST_SKIP() << "tomewick-cli not built";
    }
    demo::DemoOptions options;
    options.bigChapters = 20;
    options.anotherBookFrom = 2;  // `add` reads the book, `update` the other one
    demo::DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    const demo::DemoBook* big = nullptr;
    for (const auto& b : site.books()) {
        big = b.id == "big" ? &b : big;
    }
    ASSERT_NE(big, nullptr);
    TempDir dir("tomewick-cli-another");
    const std::string program = (dir.path() / "program").string();
    std::vector<std::string> add = {"--program-dir", program, "add", site.url(big->tocPath)};
    for (const std::string& a : demoRuleArgs(*big)) {
        add.push_back(a);
    }
    CliRun added = runCli(add);
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string id = added.out.substr(0, added.out.find('\n'));
    ASSERT_EQ(runCli({"--program-dir", program, "run", id, "--quiet"}).code, 0);
    const ProgramFolder folder = programFolderAt(program);
    const std::int64_t taskId = std::stoll(id);

    const int before = site.requestCount();
    CliRun refused = runCli({"--program-dir", program, "update", id, "--quiet"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(
        refused.err.find("目录页现在是另一本书《" + std::string(demo::DEMO_OTHER_BOOK) +
                         "》（任务是《长夜行》）：网站列出的 15 章里只有 0 章与书中已有的 20 章对得上。"),
        std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos);
    EXPECT_EQ(site.requestCount() - before, 1);  // the contents, nothing else
    EXPECT_EQ(loadChapters(folder, taskId)->size(), 20u);
    EXPECT_EQ(loadTaskCount(folder, taskId)->complete, 20);

    CliRun forced = runCli({"--program-dir", program, "update", id, "--quiet", "--force"});
    ASSERT_EQ(forced.code, 0) << forced.err;
    auto rows = *loadChapters(folder, taskId);
    ASSERT_EQ(rows.size(), 35u);
    EXPECT_EQ(rows[19].name, big->chapterTitles[19]);
    EXPECT_EQ(rows[20].name, "第1章 客路1");
    EXPECT_EQ(rows[20].url, site.url("/other/1.html"));
    EXPECT_EQ(loadTaskCount(folder, taskId)->complete, 35);
}

}  // namespace
}  // namespace tomewick::test

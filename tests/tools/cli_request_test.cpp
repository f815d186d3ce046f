// tomewick-cli against pages a plain request cannot read: a chapter that wants the contents page as
// Referer, a fetch through a proxy, and request headers stored with a task by add.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "demo_site/demo_site.h"
#include "engine/chapter_capture.h"
#include "engine/constants.h"
#include "engine/file_utils.h"
#include "engine/request_profile.h"
#include "storage/request_store.h"
#include "storage/task_store.h"
#include "support/cli_run.h"
#include "support/demo_rules.h"
#include "support/http_proxy.h"
#include "support/temp_dir.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

class CliRequest : public ::testing::Test {
protected:
    void SetUp() override {
        demo::DemoOptions options;
        options.guardedBooks = true;
        site = std::make_unique<demo::DemoSite>(options);
        ASSERT_GT(site->start(), 0);
        for (const auto& b : site->books()) {
            if (b.id == "guard") {
                book = b;
            }
        }
        ASSERT_EQ(book.id, "guard");
    }

    std::vector<std::string> withFolder(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--program-dir", dir.path().string()});
        return args;
    }
    std::vector<std::string> chapterArgs(int chapter, std::vector<std::string> extra = {}) const {
        std::vector<std::string> args = {"chapter", site->url("/guard/" + std::to_string(chapter) + ".html")};
        const auto rules = demoRuleArgs(book);
        args.insert(args.end(), rules.begin(), rules.end());
        args.insert(args.end(), extra.begin(), extra.end());
        return withFolder(args);
    }
    std::string text(int chapter) const { return site->chapterText("guard", chapter - 1); }

    TempDir dir;
    std::unique_ptr<demo::DemoSite> site;
    demo::DemoBook book;
};

TEST_F(CliRequest, AChapterForReadersFromTheContentsPageWantsItsReferer) {
    CliRun refused = runCli(chapterArgs(2));
    EXPECT_EQ(refused.code, 1) << refused.out;
    EXPECT_NE(refused.err.find("服务器拒绝访问（403）"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("Referer"), std::string::npos) << refused.err;

    CliRun read = runCli(chapterArgs(2, {"--header", "Referer: " + site->url(book.tocPath)}));
    ASSERT_EQ(read.code, 0) << read.err;
    EXPECT_EQ(printedLines(read.out), text(2));
}

TEST_F(CliRequest, BadHeadersAndProxiesAreUsageErrors) {
    for (const std::vector<std::string>& extra :
         std::vector<std::vector<std::string>>{{"--header", "Referer"},
                                               {"--header", "X-A: 1\r\nX-B: 2"},
                                               {"--header", "Host: other.test"},
                                               {"--proxy", "127.0.0.1:3128"},
                                               {"--proxy", "ftp://127.0.0.1"}}) {
        CliRun run = runCli(chapterArgs(1, extra));
        EXPECT_EQ(run.code, 2) << extra[1] << ": " << run.err;
    }
}

TEST_F(CliRequest, ProxyCarriesTheFetchesOfTocAndChapter) {
    HttpProxy proxy;
    ASSERT_TRUE(proxy.start());
    std::vector<std::string> toc = {"toc", site->url(book.tocPath), "--proxy", proxy.url()};
    const auto rules = demoRuleArgs(book);
    toc.insert(toc.end(), rules.begin(), rules.end());
    CliRun listed = runCli(withFolder(toc));
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find(book.chapterTitles[0]), std::string::npos);
    EXPECT_EQ(proxy.forwarded(), 1);

    CliRun read = runCli(chapterArgs(1, {"--proxy", proxy.url()}));
    ASSERT_EQ(read.code, 0) << read.err;
    EXPECT_EQ(printedLines(read.out), text(1));
    EXPECT_EQ(proxy.forwarded(), 2);
    EXPECT_EQ(proxy.targets().back(), site->url("/guard/1.html"));

    // The settings' proxy when none is given.
    ASSERT_EQ(runCli(withFolder({"settings", "set", "Proxy", proxy.url()})).code, 0);
    ASSERT_EQ(runCli(chapterArgs(1)).code, 0);
    EXPECT_EQ(proxy.forwarded(), 3);
    EXPECT_EQ(runCli(withFolder({"settings", "set", "Proxy", "gopher://x"})).code, 2);
}

TEST_F(CliRequest, AddStoresTheHeadersAndRunCapturesWithThem) {
    std::vector<std::string> add = {"add",      site->url(book.tocPath),
                                    "--header", "Referer: 目录页",
                                    "--header", "X-Reader: yes",
                                    "--last",   "2",
                                    "--format", "chapters"};
    const auto rules = demoRuleArgs(book);
    add.insert(add.end(), rules.begin(), rules.end());
    CliRun added = runCli(withFolder(add));
    ASSERT_EQ(added.code, 0) << added.err;
    const std::int64_t id = std::stoll(added.out);

    const ProgramFolder folder = programFolderAt(dir.path());
    const RequestProfile stored = readTaskRequest(folder, id);
    EXPECT_EQ(stored.referer, STR_REFERER_CONTENTS);
    ASSERT_EQ(stored.headers.size(), 1u);
    EXPECT_EQ(stored.headers[0], (RequestHeader{"X-Reader", "yes"}));

    CliRun run = runCli(withFolder({"run", std::to_string(id), "--quiet"}));
    ASSERT_EQ(run.code, 0) << run.err;
    auto task = loadTask(folder, id);
    ASSERT_TRUE(task.ok());
    for (int i = 1; i <= 2; ++i) {
        std::ifstream in(fs::path(task->save) / getChapterFilename(i, 2, book.chapterTitles[i - 1]));
        std::stringstream whole;
        whole << in.rdbuf();
        EXPECT_EQ(printedLines(whole.str()), text(i)) << i;
    }
}

}  // namespace
}  // namespace tomewick::test

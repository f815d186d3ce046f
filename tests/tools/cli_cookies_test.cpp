// tomewick-cli with the user's cookies: a chapter only for a logged-in reader, read with --cookies and
// refused with the reason without; add keeps them with the task (readable only by the user) and never in
// an exchange file, a log or what run prints.

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

#include "demo_site/demo_guarded.h"
#include "demo_site/demo_site.h"
#include "engine/chapter_capture.h"
#include "storage/cookie_store.h"
#include "storage/task_store.h"
#include "support/cli_run.h"
#include "support/demo_rules.h"
#include "support/temp_dir.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

class CliCookies : public ::testing::Test {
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
        cookies = dir.path() / "cookies.txt";
        std::ofstream(cookies) << "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\t"
                               << demo::STR_DEMO_COOKIE_NAME << '\t' << demo::STR_DEMO_COOKIE_VALUE << '\n';
    }
    std::vector<std::string> args(std::vector<std::string> words) const {
        words.insert(words.begin(), {"--program-dir", (dir.path() / "program").string()});
        const auto rules = demoRuleArgs(book);
        words.insert(words.end(), rules.begin(), rules.end());
        return words;
    }

    TempDir dir;
    std::unique_ptr<demo::DemoSite> site;
    demo::DemoBook book;
    fs::path cookies;
};

TEST_F(CliCookies, AChapterForLoggedInReadersWantsTheCookie) {
    const std::string url = site->url("/guard/3.html");
    CliRun refused = runCli(args({"chapter", url}));
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("服务器拒绝访问（403）"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("Cookie"), std::string::npos) << refused.err;

    CliRun read = runCli(args({"chapter", url, "--cookies", cookies.string()}));
    ASSERT_EQ(read.code, 0) << read.err;
    EXPECT_EQ(printedLines(read.out), site->chapterText("guard", 2));
    EXPECT_EQ(read.err.find(demo::STR_DEMO_COOKIE_VALUE), std::string::npos);

    CliRun bad = runCli(args({"chapter", url, "--cookies", (dir.path() / "missing.txt").string()}));
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("--cookies"), std::string::npos) << bad.err;
}

TEST_F(CliCookies, AddKeepsThemWithTheTaskAndRunReadsTheWholeBook) {
    CliRun added = runCli(args({"add", site->url(book.tocPath), "--cookies", cookies.string(), "--header",
                                "Referer: 目录页", "--format", "chapters"}));
    ASSERT_EQ(added.code, 0) << added.err;
    const std::int64_t id = std::stoll(added.out);
    const ProgramFolder folder = programFolderAt(dir.path() / "program");
    struct stat st {};
    ASSERT_EQ(::stat(cookieFile(folder, CookieOwner::task(id)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CliRun run = runCli({"--program-dir", (dir.path() / "program").string(), "run", std::to_string(id)});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err.find(demo::STR_DEMO_COOKIE_VALUE), std::string::npos);
    EXPECT_EQ(run.out.find(demo::STR_DEMO_COOKIE_VALUE), std::string::npos);
    auto task = loadTask(folder, id);
    ASSERT_TRUE(task.ok());
    for (int i = 1; i <= 3; ++i) {
        const std::string text =
            readBytes(fs::path(task->save) / getChapterFilename(i, 3, book.chapterTitles[i - 1]));
        EXPECT_EQ(printedLines(text), site->chapterText("guard", i - 1)) << i;
    }
    // Nothing of the cookie anywhere else in the program folder.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path() / "program")) {
        if (entry.is_regular_file() && entry.path().parent_path().filename() != "cookies") {
            EXPECT_EQ(readBytes(entry.path()).find(demo::STR_DEMO_COOKIE_VALUE), std::string::npos)
                << entry.path();
        }
    }
}

}  // namespace
}  // namespace tomewick::test

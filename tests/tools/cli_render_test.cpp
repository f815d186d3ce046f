// tomewick-cli --render against the demo book whose text a script writes: refused with the reason without
// it, read whole with it, kept with a task by add; a run killed while its browser renders leaves no
// browser process behind, and its browser's profile goes at the next rendering start.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "demo_site/demo_site.h"
#include "engine/browser_process.h"
#include "engine/chapter_capture.h"
#include "storage/request_store.h"
#include "storage/task_store.h"
#include "support/cli_run.h"
#include "support/demo_rules.h"
#include "support/temp_dir.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

// Processes the browser of process `owner` started (they carry its id in their environment).
int browserProcessesOf(int owner) {
    const std::string mark = "TOMEWICK_BROWSER_OWNER=" + std::to_string(owner);
    int count = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc) {
        return 0;
    }
    while (dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream in("/proc/" + name + "/environ", std::ios::binary);
        std::stringstream env;
        env << in.rdbuf();
        const std::string all = env.str();
        for (std::size_t at = 0; at < all.size();) {
            const auto end = all.find('\0', at);
            if (all.compare(at, end == std::string::npos ? std::string::npos : end - at, mark) == 0) {
                ++count;
                break;
            }
            if (end == std::string::npos) {
                break;
            }
            at = end + 1;
        }
    }
    ::closedir(proc);
    return count;
}

class CliRender : public ::testing::Test {
protected:
    void SetUp() override {
        demo::DemoOptions options;
        options.guardedBooks = true;
        options.latencyMs = 0;
        site = std::make_unique<demo::DemoSite>(options);
        ASSERT_GT(site->start(), 0);
        for (const auto& b : site->books()) {
            if (b.id == "script") {
                book = b;
            }
        }
    }
    std::vector<std::string> args(std::vector<std::string> words) const {
        words.insert(words.begin(), {"--program-dir", program().string()});
        const auto rules = demoRuleArgs(book);
        words.insert(words.end(), rules.begin(), rules.end());
        return words;
    }
    fs::path program() const { return dir.path() / "program"; }

    TempDir dir;
    std::unique_ptr<demo::DemoSite> site;
    demo::DemoBook book;
};

TEST_F(CliRender, TextWrittenByAScriptWantsRendering) {
    const std::string url = site->url("/script/3.html");
    CliRun plain = runCli(args({"chapter", url}));
    EXPECT_EQ(plain.code, 1);
    EXPECT_NE(plain.err.find("未能提取到章节内容"), std::string::npos) << plain.err;

    CliRun rendered = runCli(args({"chapter", url, "--render"}));
    ASSERT_EQ(rendered.code, 0) << rendered.err;
    EXPECT_EQ(printedLines(rendered.out), site->chapterText("script", 2));
}

TEST_F(CliRender, AddKeepsTheModeAndRunRendersEveryChapter) {
    CliRun added = runCli(args({"add", site->url(book.tocPath), "--render", "--format", "chapters"}));
    ASSERT_EQ(added.code, 0) << added.err;
    const std::int64_t id = std::stoll(added.out);
    EXPECT_EQ(readTaskRequest(programFolderAt(program()), id).render, RENDER_BOTH);

    CliRun run = runCli({"--program-dir", program().string(), "run", std::to_string(id)});
    ASSERT_EQ(run.code, 0) << run.err;
    auto task = loadTask(programFolderAt(program()), id);
    ASSERT_TRUE(task.ok());
    const int count = static_cast<int>(book.chapterTitles.size());
    for (int i = 1; i <= count; ++i) {
        EXPECT_EQ(printedLines(readBytes(fs::path(task->save) /
                                         getChapterFilename(i, count, book.chapterTitles[i - 1]))),
                  site->chapterText("script", i - 1))
            << i;
    }
}

TEST_F(CliRender, AKilledRunLeavesNoBrowserBehind) {
    // Every answer slow, so the run is still rendering when it is killed.
    demo::DemoOptions slow;
    slow.guardedBooks = true;
    slow.latencyMs = 400;
    demo::DemoSite slowSite(slow);
    ASSERT_GT(slowSite.start(), 0);
    CliRun added = runCli(args({"add", slowSite.url(book.tocPath), "--render", "--format", "chapters"}));
    ASSERT_EQ(added.code, 0) << added.err;
    CliProcess run = startCli({"--program-dir", program().string(), "run",
                               added.out.substr(0, added.out.find('\n')), "--mode", "multi"},
                              dir.path());
    ASSERT_GT(run.pid, 0);
    // Wait until its browser is up (a bounded wait, not a timing assertion).
    for (int i = 0; i < 300 && browserProcessesOf(run.pid) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GT(browserProcessesOf(run.pid), 0) << "the run started no browser";
    auto profiles = [&] {
        const std::string prefix = browserProfilePrefix(run.pid).filename().string();
        int count = 0;
        for (const auto& entry : fs::directory_iterator(browserProfilePrefix(run.pid).parent_path())) {
            count += entry.path().filename().string().rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(profiles(), 1);  // the running browser's, named for its program
    ASSERT_EQ(::kill(run.pid, SIGKILL), 0);
    waitCli(run);
    // The browser sees its pipe close and ends with every helper it started.
    // (A bounded wait: a loaded machine starts and ends Chromium slowly.)
    for (int i = 0; i < 600 && browserProcessesOf(run.pid) > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(browserProcessesOf(run.pid), 0);
    // The killed run could not remove its browser's profile; the next rendering start, this command's or
    // one of another test running meanwhile, does.
    CliRun next = runCli(args({"chapter", site->url("/script/1.html"), "--render"}));
    ASSERT_EQ(next.code, 0) << next.err;
    EXPECT_EQ(profiles(), 0);
}

}  // namespace
}  // namespace tomewick::test

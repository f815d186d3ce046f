// One process at a time per task: a second `run` or `update` of a task refuses at once, and a killed
// holder leaves the task free for the next run.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "demo_site/demo_site.h"
#include "engine/file_utils.h"
#include "storage/task_store.h"
#include "support/cli_run.h"
#include "support/demo_rules.h"
#include "support/temp_dir.h"
#include "tasks/task_lock.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

class CliLock : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("TOMEWICK_BIN_DIR");
        if (!fs::exists(fs::path(bin ? bin : ".") / "tomewick-cli")) {
            GTEST_SKIP() << "tomewick-cli not built";
        }
    }

    // The site's big book stored as a task by `add`; its id as text.
    std::string addBigBook(const demo::DemoSite& site) {
        const demo::DemoBook& big = demoBookOf(site, "big");
        std::vector<std::string> args = {"--program-dir", program.string(), "add", site.url(big.tocPath)};
        for (const std::string& a : demoRuleArgs(big)) {
            args.push_back(a);
        }
        CliRun added = runCli(args);
        EXPECT_EQ(added.code, 0) << added.err;
        return added.out.substr(0, added.out.find('\n'));
    }

    static const demo::DemoBook& demoBookOf(const demo::DemoSite& site, const std::string& id) {
        for (const auto& b : site.books()) {
            if (b.id == id) {
                return b;
            }
        }
        return site.books().front();
    }

    CliRun cli(const std::string& command, const std::string& id) {
        return runCli({"--program-dir", program.string(), command, id, "--quiet"});
    }

    TempDir dir{"tomewick-cli-lock"};
    fs::path program = dir.path() / "program";
};

class CliLockCommands : public CliLock, public ::testing::WithParamInterface<const char*> {};

// The task is held by someone else (here this test): the command touches nothing and says why.
TEST_P(CliLockCommands, ACommandOnATaskHeldElsewhereRefusesAtOnce) {
    demo::DemoOptions options;
    options.bigChapters = 12;
    demo::DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    const std::string id = addBigBook(site);
    ASSERT_FALSE(id.empty());
    const ProgramFolder folder = programFolderAt(program);
    const std::int64_t taskId = std::stoll(id);
    auto lock = TaskLock::acquire(folder, taskId);
    ASSERT_TRUE(lock.ok()) << lock.error();

    const int before = site.requestCount();
    CliRun refused = cli(GetParam(), id);
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find(taskBusyText(taskId, getpid())), std::string::npos) << refused.err;
    EXPECT_EQ(site.requestCount(), before);
    EXPECT_EQ(loadTaskCount(folder, taskId)->complete, 0);

    lock->release();
    CliRun run = cli(GetParam(), id);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(loadTaskCount(folder, taskId)->complete, 12);
}

INSTANTIATE_TEST_SUITE_P(Commands, CliLockCommands, ::testing::Values("run", "update"));

// Two real processes: the second refuses while the first runs; the first killed, the next run
// takes the task and finishes it with every chapter's own text.
TEST_F(CliLock, ASecondProcessRefusesAndAKilledFirstLeavesTheTaskFree) {
    demo::DemoOptions options;
    // Long enough that the first is still running while the second ones are turned away.
    options.bigChapters = 100;
    options.latencyMs = 100;
    demo::DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    const std::string id = addBigBook(site);
    ASSERT_FALSE(id.empty());
    const ProgramFolder folder = programFolderAt(program);
    const std::int64_t taskId = std::stoll(id);

    CliProcess first =
        startCli({"--program-dir", program.string(), "run", id, "--quiet"}, dir.path(), "first");
    ASSERT_GT(first.pid, 0);
    // The first holds the task once its process id stands in the lock file (written after the lock is
    // taken). Probing with a lock of our own would make the first refuse when the two meet.
    bool held = false;
    const std::string holder = std::to_string(first.pid) + "\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!held && std::chrono::steady_clock::now() < deadline) {
        held = readBytes(taskLockFile(folder, taskId)) == holder;
        if (!held) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ASSERT_TRUE(held);
    for (const char* command : {"update", "run"}) {
        CliRun second = cli(command, id);
        EXPECT_EQ(second.code, 1) << command;
        EXPECT_NE(second.err.find(taskBusyText(taskId, first.pid)), std::string::npos) << second.err;
    }
    kill(first.pid, SIGKILL);
    EXPECT_EQ(waitCli(first).code, -1);

    CliRun rerun = cli("run", id);
    ASSERT_EQ(rerun.code, 0) << rerun.err;
    auto task = loadTask(folder, taskId);
    auto chapters = loadChapters(folder, taskId);
    ASSERT_EQ(chapters->size(), 100u);
    for (std::size_t i = 0; i < chapters->size(); ++i) {
        const ChapterRow& c = (*chapters)[i];
        EXPECT_EQ(c.complete, 1);
        auto text = getTextfileContent(fs::path(task->save) / c.filename, "UTF-8");
        ASSERT_TRUE(text.ok()) << c.filename;
        const std::string own = site.chapterText("big", static_cast<int>(i));
        EXPECT_NE(text->find(own.substr(0, own.find('\n'))), std::string::npos) << c.filename;
    }
}

}  // namespace
}  // namespace tomewick::test

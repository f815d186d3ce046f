// `update` and `run` after a kill: the renames of an update cut short are undone before anything
// else, an output older than its rows is written again, temporaries of dead writers go; and a real
// kill -9 of `update` at different moments, round after round, always ends in a right book.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <sstream>
#include <thread>

#include "demo_site/demo_site.h"
#include "engine/content_hash.h"
#include "engine/file_utils.h"
#include "storage/chapter_marks.h"
#include "storage/rename_journal.h"
#include "storage/task_store.h"
#include "support/cli_run.h"
#include "support/demo_rules.h"
#include "support/temp_dir.h"
#include "tasks/book_update.h"
#include "tasks/task_repair.h"
#include "tasks/zip_writer.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> nonBlankLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.find_first_not_of(" \t") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

class CliUpdateRecovery : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("TOMEWICK_BIN_DIR");
        if (!fs::exists(fs::path(bin ? bin : ".") / "tomewick-cli")) {
            GTEST_SKIP() << "tomewick-cli not built";
        }
    }

    const demo::DemoBook& big(const demo::DemoSite& site) const {
        for (const auto& b : site.books()) {
            if (b.id == "big") {
                return b;
            }
        }
        return site.books().front();
    }

    // The big book added with this output form; its id.
    std::int64_t addBig(const demo::DemoSite& site, int saveModel) {
        std::vector<std::string> args = {"--program-dir", program.string(),
                                         "add",           site.url(big(site).tocPath),
                                         "--save-model",  std::to_string(saveModel)};
        for (const std::string& a : demoRuleArgs(big(site))) {
            args.push_back(a);
        }
        CliRun added = runCli(args);
        EXPECT_EQ(added.code, 0) << added.err;
        return added.code == 0 ? std::stoll(added.out) : 0;
    }

    CliRun cli(const std::string& command, std::int64_t id) {
        return runCli({"--program-dir", program.string(), command, std::to_string(id), "--quiet"});
    }

    // Rows are the site's first chapters in order, all complete, each file holding its own chapter;
    // the folder holds those files, the output and nothing else; a merged text holds each chapter once.
    void expectRightBook(const demo::DemoSite& site, std::int64_t id) {
        auto task = loadTask(folder, id);
        auto rows = loadChapters(folder, id);
        ASSERT_TRUE(task.ok() && rows.ok());
        std::set<std::string> expected;
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const ChapterRow& r = (*rows)[i];
            EXPECT_EQ(r.name, big(site).chapterTitles[i]);
            EXPECT_EQ(r.complete, 1) << r.name;
            const fs::path file = fs::path(task->save) / r.filename;
            if (fs::exists(file)) {
                expected.insert(r.filename);
                EXPECT_EQ(nonBlankLines(readBytes(file)),
                          nonBlankLines(site.chapterText("big", static_cast<int>(i))))
                    << r.filename;
            }
        }
        ASSERT_FALSE(task->filename.empty());
        expected.insert(fs::path(task->filename).filename().string());
        std::set<std::string> present;
        for (const auto& entry : fs::directory_iterator(task->save)) {
            present.insert(entry.path().filename().string());
        }
        EXPECT_EQ(present, expected);
        EXPECT_TRUE(outputIsCurrent(folder, id));
        EXPECT_TRUE(loadRenameJournal(folder, id)->empty());
        if (task->saveModel == 2) {
            const std::string merged = readBytes(task->filename);
            for (std::size_t i = 0; i < rows->size(); ++i) {
                EXPECT_EQ(
                    occurrences(merged, nonBlankLines(site.chapterText("big", static_cast<int>(i))).at(0)),
                    1u)
                    << i;
            }
        } else {
            auto entries = readZipArchive(task->filename);
            EXPECT_TRUE(entries.ok()) << task->filename;
        }
    }

    TempDir dir{"tomewick-cli-recovery"};
    fs::path program = dir.path() / "program";
    ProgramFolder folder = programFolderAt(program);
};

// The update was cut short after three renames (the seam stands in for the kill): `run` first puts
// the files back, then finishes the book as its rows stand, with no chapter under another's name.
TEST_F(CliUpdateRecovery, RunUndoesTheRenamesOfAnUpdateCutShort) {
    demo::DemoOptions options;
    options.bigChapters = 12;
    options.growFrom = 8;
    options.growBy = 4;
    demo::DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    const std::int64_t id = addBig(site, 2);
    ASSERT_GT(id, 0);
    ASSERT_EQ(cli("run", id).code, 0);

    auto contents = walkTaskContents(folder, id);
    ASSERT_TRUE(contents.ok()) << contents.error();
    ASSERT_EQ(contents->size(), 12u);
    auto killed = updateTaskChapters(folder, id, *contents, [](std::size_t done) { return done < 3; });
    ASSERT_FALSE(killed.ok());

    CliRun run = runCli({"--program-dir", program.string(), "run", std::to_string(id)});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("上次更新被中断：已将 3 个章节文件改回原名。"), std::string::npos) << run.err;
    EXPECT_EQ(loadChapters(folder, id)->size(), 8u);
    expectRightBook(site, id);
    // The update itself then goes through.
    ASSERT_EQ(cli("update", id).code, 0);
    EXPECT_EQ(loadChapters(folder, id)->size(), 12u);
    expectRightBook(site, id);
}

// Nothing new, but the output is older than a chapter captured since (a run killed before its
// output): `update` writes it again rather than say only "没有新章节。"; temporaries of dead writers go.
TEST_F(CliUpdateRecovery, UpdateWritesAnOutputOlderThanItsRowsAndClearsDeadTemporaries) {
    demo::DemoOptions options;
    options.bigChapters = 6;
    demo::DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    const std::int64_t id = addBig(site, 2);
    ASSERT_GT(id, 0);
    ASSERT_EQ(cli("run", id).code, 0);
    auto task = *loadTask(folder, id);
    auto rows = *loadChapters(folder, id);
    const fs::path chapter = fs::path(task.save) / rows[3].filename;
    ASSERT_TRUE(writeTextFile(chapter, "重新下载的正文", "UTF-8").ok());
    // Captured after the output was written, as by a run killed before it wrote the output again; that
    // run marked it with its new size and hash.
    const std::string recaptured = readBytes(chapter);
    ASSERT_TRUE(
        recordChapterMarks(
            folder, id,
            {{rows[3].id, true, static_cast<std::int64_t>(recaptured.size()), contentHash(recaptured)}}, 1000)
            .ok());
    fs::last_write_time(task.filename, fs::last_write_time(chapter) - std::chrono::seconds(5));
    const pid_t dead = [] {
        const pid_t child = fork();
        if (child == 0) {
            _exit(0);
        }
        waitpid(child, nullptr, 0);
        return child;
    }();
    const fs::path temporary =
        fs::path(task.save) / (".tomewick-" + std::to_string(dead) + "-0001.tmp.Ab12Cd");
    writeBytes(temporary, std::string(1000, 'x'));

    CliRun update = runCli({"--program-dir", program.string(), "update", std::to_string(id)});
    ASSERT_EQ(update.code, 0) << update.err;
    EXPECT_NE(update.out.find("没有新章节。"), std::string::npos) << update.out;
    EXPECT_NE(update.out.find("输出文件不是最新的，重新生成。"), std::string::npos) << update.out;
    EXPECT_EQ(occurrences(readBytes(task.filename), "重新下载的正文"), 1u);
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_TRUE(outputIsCurrent(folder, id));

    // Current now: the next update leaves the output alone.
    const auto written = fs::last_write_time(task.filename);
    CliRun none = cli("update", id);
    EXPECT_EQ(none.code, 0) << none.err;
    EXPECT_EQ(nonBlankLines(none.out), std::vector<std::string>{"没有新章节。"});
    EXPECT_EQ(fs::last_write_time(task.filename), written);
}

// A real kill -9 of `update` after a different number of the site's answers each round (around the
// renames, during the capture, near the output); the next `update` always ends in the right book.
class CliUpdateKilled : public CliUpdateRecovery, public ::testing::WithParamInterface<int> {};

TEST_P(CliUpdateKilled, AKilledUpdateIsRepairedByTheNextOne) {
    demo::DemoOptions options;
    options.bigChapters = 40;
    options.growFrom = 8;
    options.growBy = 6;
    options.latencyMs = 3;
    demo::DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    const std::int64_t id = addBig(site, GetParam());
    ASSERT_GT(id, 0);
    ASSERT_EQ(cli("run", id).code, 0);

    for (int killAt : {1, 2, 4, 7}) {
        SCOPED_TRACE("killed after " + std::to_string(killAt) + " answers");
        const int before = site.requestCount();
        CliProcess update =
            startCli({"--program-dir", program.string(), "update", std::to_string(id), "--quiet"}, dir.path(),
                     "killed");
        ASSERT_GT(update.pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (site.requestCount() - before < killAt && std::chrono::steady_clock::now() < deadline &&
               waitpid(update.pid, nullptr, WNOHANG) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        kill(update.pid, SIGKILL);
        waitCli(update);

        CliRun repaired = cli("update", id);
        ASSERT_EQ(repaired.code, 0) << repaired.err;
        expectRightBook(site, id);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, CliUpdateKilled, ::testing::Values(2, 6),
                         [](const auto& row) { return row.param == 2 ? "MergedText" : "Epub"; });

}  // namespace
}  // namespace tomewick::test

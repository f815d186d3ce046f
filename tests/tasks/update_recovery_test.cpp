// An update killed while it renamed the chapter files (stopped by the test seam after the k-th
// rename) is undone at the next start, and the update done again puts every file under its own
// chapter; temporaries of dead writers go; an output older than its rows is not current.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/chapter_capture.h"
#include "engine/file_utils.h"
#include "storage/rename_journal.h"
#include "storage/task_store.h"
#include "support/temp_dir.h"
#include "task_fixture.h"
#include "tasks/book_update.h"
#include "tasks/final_output.h"
#include "tasks/task_repair.h"

namespace tomewick {
namespace {

namespace fs = std::filesystem;

// The chapter files in the save folder, by name.
std::set<std::string> filesIn(const fs::path& save) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(save)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class UpdateRecovery : public ::testing::Test {
protected:
    test::TempDir dir;
    // The EPUB forms read the project's templates.
    ProgramFolder folder = [this] {
        ProgramFolder f = programFolderAt(dir.path());
        f.resources = test::sourceDir();
        return f;
    }();
    std::int64_t id = 0;
    fs::path save;

    // Nine complete chapters at http://127.0.0.1:1/c/<i>.html, file i holding "正文 <i>"; with
    // sameTitles every chapter is called "第一章", so only the file names' positions tell them apart.
    void makeBook(bool sameTitles, int saveModel = 0) {
        test::SampleTask task;
        task.url = "http://127.0.0.1:1/c/";
        task.chapters = 9;
        task.saveModel = saveModel;
        if (sameTitles) {
            task.chapterNames.assign(9, "第一章");
        }
        task.rules = makeRuleList(RuleSet{}, "UTF-8", "UTF-8");
        auto stored = test::storeSampleTask(folder, task);
        ASSERT_TRUE(stored.ok()) << stored.error();
        id = *stored;
        save = loadTask(folder, id)->save;
        auto rows = *loadChapters(folder, id);
        std::vector<std::int64_t> ids;
        for (const auto& r : rows) {
            ASSERT_TRUE(writeTextFile(save / r.filename, textOf(r.url), "UTF-8").ok());
            ids.push_back(r.id);
        }
        ASSERT_TRUE(markChaptersComplete(folder, ids).ok());
    }

    static std::string textOf(const std::string& url) { return "正文 " + url; }

    // The site lists a new chapter after the second and two at the end: twelve chapters, two digits,
    // so every file moves.
    std::vector<ContentsEntry> grownSite() const {
        std::vector<ContentsEntry> site;
        const auto rows = *loadChapters(folder, id);
        site.reserve(rows.size());
        for (const auto& r : rows) {
            site.push_back({r.name, r.url});
        }
        site.insert(site.begin() + 2, ContentsEntry{"插入", "http://127.0.0.1:1/c/new1.html"});
        site.push_back({"新章甲", "http://127.0.0.1:1/c/new2.html"});
        site.push_back({"新章乙", "http://127.0.0.1:1/c/new3.html"});
        return site;
    }

    // Every complete row's file holds its own chapter, and the folder holds nothing else.
    void expectFilesMatchRows() {
        auto rows = *loadChapters(folder, id);
        std::set<std::string> expected;
        for (const auto& r : rows) {
            if (r.complete != 1) {
                continue;
            }
            expected.insert(r.filename);
            EXPECT_EQ(getTextfileContent(save / r.filename, "UTF-8").valueOr("(none)"), textOf(r.url))
                << r.filename;
        }
        EXPECT_EQ(filesIn(save), expected);
    }
};

struct KillCase {
    std::size_t renamesDone;  // the seam stops after this many renames
    bool sameTitles;
};

class UpdateKilledWhileRenaming : public UpdateRecovery, public ::testing::WithParamInterface<KillCase> {};

TEST_P(UpdateKilledWhileRenaming, TheNextStartUndoesTheRenamesAndTheUpdateThenSucceeds) {
    const KillCase c = GetParam();
    makeBook(c.sameTitles);
    const auto site = grownSite();
    std::size_t stoppedAt = 0;
    auto killed = updateTaskChapters(folder, id, site, [&](std::size_t done) {
        stoppedAt = done;
        return done < c.renamesDone;
    });
    ASSERT_FALSE(killed.ok());
    ASSERT_EQ(stoppedAt, c.renamesDone);
    EXPECT_EQ(loadChapters(folder, id)->size(), 9u);  // the list was never stored
    EXPECT_EQ(loadRenameJournal(folder, id)->size(), 9u);

    TaskRepair repair;
    auto claimed = claimTask(folder, id, &repair);
    ASSERT_TRUE(claimed.ok()) << claimed.error();
    EXPECT_EQ(repair.renamesUndone, c.renamesDone);
    EXPECT_TRUE(loadRenameJournal(folder, id)->empty());
    expectFilesMatchRows();

    auto again = updateTaskChapters(folder, id, site);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again->added.size(), 3u);
    EXPECT_EQ(loadChapters(folder, id)->size(), 12u);
    EXPECT_TRUE(loadRenameJournal(folder, id)->empty());
    expectFilesMatchRows();
    // Nothing left to undo once the list is stored.
    EXPECT_EQ(repairTask(folder, id)->renamesUndone, 0u);
    expectFilesMatchRows();
}

INSTANTIATE_TEST_SUITE_P(Renames, UpdateKilledWhileRenaming,
                         ::testing::Values(KillCase{0, false}, KillCase{1, false}, KillCase{4, false},
                                           KillCase{8, false}, KillCase{9, false}, KillCase{0, true},
                                           KillCase{1, true}, KillCase{5, true}, KillCase{9, true}),
                         [](const auto& row) {
                             return std::to_string(row.param.renamesDone) +
                                    (row.param.sameTitles ? "SameTitles" : "DistinctTitles");
                         });

// A file of the user's own in the way: the update refuses, its renames are undone, no journal stays.
TEST_F(UpdateRecovery, ARefusedUpdateLeavesNoJournal) {
    makeBook(false);
    ASSERT_TRUE(writeTextFile(save / "10 第9章.txt", "别动", "UTF-8").ok());
    auto site = grownSite();
    auto u = updateTaskChapters(folder, id, site);
    EXPECT_FALSE(u.ok());
    EXPECT_TRUE(loadRenameJournal(folder, id)->empty());
    EXPECT_EQ(getTextfileContent(save / "10 第9章.txt", "UTF-8").valueOr(""), "别动");
    fs::remove(save / "10 第9章.txt");
    expectFilesMatchRows();
}

pid_t deadProcess() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

TEST_F(UpdateRecovery, TemporariesOfDeadWritersLeaveTheSaveFolderOnly) {
    makeBook(false);
    const std::string dead = std::to_string(deadProcess()), alive = std::to_string(getpid());
    const std::vector<std::string> stale = {".tomewick-" + dead + "-00ab.tmp",
                                            ".tomewick-" + dead + "-00ab.tmp.Xy12Zq"};
    const std::string live = ".tomewick-" + alive + "-00cd.tmp";
    for (const auto& name : stale) {
        test::writeBytes(save / name, "part");
    }
    test::writeBytes(save / live, "part");
    auto repair = repairTask(folder, id);
    ASSERT_TRUE(repair.ok());
    EXPECT_EQ(repair->temporariesRemoved, 2);
    for (const auto& name : stale) {
        EXPECT_FALSE(fs::exists(save / name)) << name;
    }
    EXPECT_TRUE(fs::exists(save / live));
}

struct OutputCase {
    const char* name;
    int saveModel;
    const char* change;  // what happens after the output was written
    bool current;
};

class OutputCurrent : public UpdateRecovery, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputCurrent, TheOutputIsCurrentOnlyWhenItHoldsTheRowsAsTheyStand) {
    const OutputCase c = GetParam();
    makeBook(false, c.saveModel);
    auto out = outputTaskFile(folder, id);
    ASSERT_TRUE(out.ok()) << out.error();
    const std::string change = c.change;
    auto rows = *loadChapters(folder, id);
    const fs::path output = loadTask(folder, id)->filename;
    if (change == "chapter newer") {
        // Captured again after the output: its time is past the output's.
        fs::last_write_time(save / rows[4].filename, fs::last_write_time(output) + std::chrono::seconds(5));
    } else if (change == "output gone") {
        fs::remove(output);
    } else if (change == "chapter incomplete") {
        ASSERT_TRUE(markChaptersComplete(folder, {rows[2].id}, 0).ok());
    } else if (change == "other output recorded") {
        ASSERT_TRUE(updateTaskFilename(folder, id, (save / "别的.txt").string()).ok());
    } else if (change == "chapter older") {
        fs::last_write_time(save / rows[4].filename, fs::last_write_time(output) - std::chrono::seconds(5));
    }
    EXPECT_EQ(outputIsCurrent(folder, id), c.current);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, OutputCurrent,
    ::testing::Values(OutputCase{"MergedAsWritten", SAVE_MERGE_KEEP, "", true},
                      OutputCase{"MergedChapterOlder", SAVE_MERGE_KEEP, "chapter older", true},
                      OutputCase{"MergedChapterNewer", SAVE_MERGE_KEEP, "chapter newer", false},
                      OutputCase{"MergedOutputGone", SAVE_MERGE_KEEP, "output gone", false},
                      OutputCase{"MergedChapterIncomplete", SAVE_MERGE_KEEP, "chapter incomplete", false},
                      OutputCase{"MergedOtherOutputRecorded", SAVE_MERGE_KEEP, "other output recorded",
                                 false},
                      OutputCase{"EpubDeletingAsWritten", SAVE_EPUB_DELETE, "", true},
                      OutputCase{"EpubDeletingOutputGone", SAVE_EPUB_DELETE, "output gone", false},
                      OutputCase{"ChapterFilesOnly", SAVE_CHAPTER_FILES, "", true},
                      OutputCase{"ChapterFilesIncomplete", SAVE_CHAPTER_FILES, "chapter incomplete", false}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tomewick

// Chapters removed from a task under the rename journal: a removal killed while it renamed the chapter
// files (stopped by the test seam after the k-th rename) is undone at the next start, so files and
// rows agree, and the removal done again leaves every file under its own chapter; a removed chapter's
// file left standing aside after the commit goes at the next start.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/file_utils.h"
#include "storage/rename_journal.h"
#include "storage/task_store.h"
#include "support/temp_dir.h"
#include "task_fixture.h"
#include "tasks/arrived_output.h"
#include "tasks/task_repair.h"

namespace tomewick {
namespace {

namespace fs = std::filesystem;

std::set<std::string> filesIn(const fs::path& save) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(save)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

struct KillCase {
    std::size_t renamesDone;  // the seam stops after this many renames
    bool sameTitles;
};

class RemovalKilledWhileRenaming : public ::testing::TestWithParam<KillCase> {
protected:
    test::TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());
    std::int64_t id = 0;
    fs::path save;

    // Ten complete chapters, file i holding "正文 <url>"; removing two takes the names from two digits
    // to one, so every kept file moves: two renames aside, eight moves.
    void makeBook(bool sameTitles) {
        test::SampleTask task;
        task.url = "http://127.0.0.1:1/c/";
        task.chapters = 10;
        if (sameTitles) {
            task.chapterNames.assign(10, "第一章");
        }
        task.rules = makeRuleList(RuleSet{}, "UTF-8", "UTF-8");
        auto stored = test::storeSampleTask(folder, task);
        ASSERT_TRUE(stored.ok()) << stored.error();
        id = *stored;
        save = loadTask(folder, id)->save;
        std::vector<std::int64_t> ids;
        const auto rows = *loadChapters(folder, id);
        for (const auto& r : rows) {
            ASSERT_TRUE(writeTextFile(save / r.filename, textOf(r.url), "UTF-8").ok());
            ids.push_back(r.id);
        }
        ASSERT_TRUE(markChaptersComplete(folder, ids).ok());
    }

    static std::string textOf(const std::string& url) { return "正文 " + url; }

    // Every row's file holds its own chapter, and the folder holds nothing else.
    void expectFilesMatchRows(std::size_t rows) {
        const auto chapters = *loadChapters(folder, id);
        ASSERT_EQ(chapters.size(), rows);
        EXPECT_EQ(loadTask(folder, id)->chapter, static_cast<std::int64_t>(rows));
        std::set<std::string> expected;
        for (const auto& r : chapters) {
            expected.insert(r.filename);
            EXPECT_EQ(getTextfileContent(save / r.filename, "UTF-8").valueOr("(none)"), textOf(r.url))
                << r.filename;
        }
        EXPECT_EQ(filesIn(save), expected);
    }

    std::vector<std::int64_t> secondAndNinth() {
        const auto rows = *loadChapters(folder, id);
        return {rows[1].id, rows[8].id};
    }
};

TEST_P(RemovalKilledWhileRenaming, TheNextStartUndoesTheRenamesAndTheRemovalThenSucceeds) {
    const KillCase c = GetParam();
    makeBook(c.sameTitles);
    std::size_t stoppedAt = 0;
    Status killed = removeTaskChapters(folder, id, secondAndNinth(), [&](std::size_t done) {
        stoppedAt = done;
        return done < c.renamesDone;
    });
    ASSERT_FALSE(killed.ok());
    ASSERT_EQ(stoppedAt, c.renamesDone);
    EXPECT_EQ(loadChapters(folder, id)->size(), 10u);  // the list was never stored
    EXPECT_EQ(loadRenameJournal(folder, id)->size(), 10u);

    TaskRepair repair;
    auto claimed = claimTask(folder, id, &repair);
    ASSERT_TRUE(claimed.ok()) << claimed.error();
    EXPECT_EQ(repair.renamesUndone, c.renamesDone);
    EXPECT_TRUE(loadRenameJournal(folder, id)->empty());
    expectFilesMatchRows(10);

    ASSERT_TRUE(removeTaskChapters(folder, id, secondAndNinth()).ok());
    EXPECT_TRUE(loadRenameJournal(folder, id)->empty());
    expectFilesMatchRows(8);
    EXPECT_EQ(repairTask(folder, id)->renamesUndone, 0u);
    expectFilesMatchRows(8);
}

INSTANTIATE_TEST_SUITE_P(Renames, RemovalKilledWhileRenaming,
                         ::testing::Values(KillCase{0, false}, KillCase{1, false}, KillCase{2, false},
                                           KillCase{3, false}, KillCase{7, false}, KillCase{10, false},
                                           KillCase{1, true}, KillCase{2, true}, KillCase{6, true},
                                           KillCase{10, true}),
                         [](const auto& row) {
                             return std::to_string(row.param.renamesDone) +
                                    (row.param.sameTitles ? "SameTitles" : "DistinctTitles");
                         });

// Killed after the new list was stored, before the removed chapters' files left: the next start
// removes them, and leaves the book's own files and a user's dot file alone.
TEST_F(RemovalKilledWhileRenaming, FilesOfRemovedChaptersLeftAsideGoAtTheNextStart) {
    makeBook(false);
    ASSERT_TRUE(removeTaskChapters(folder, id, secondAndNinth()).ok());
    for (const char* name : {".02 第2章.txt.removed", ".09 第9章.txt.removed"}) {
        test::writeBytes(save / name, "removed");
    }
    test::writeBytes(save / ".notes", "mine");
    auto repair = repairTask(folder, id);
    ASSERT_TRUE(repair.ok()) << repair.error();
    EXPECT_EQ(repair->temporariesRemoved, 2);
    fs::remove(save / ".notes");
    expectFilesMatchRows(8);
}

TEST(RemovedChapterFileName, ItsFormIsToldApart) {
    struct Case {
        std::string name;
        bool removed;
    };
    EXPECT_EQ(removedChapterFileName("3 第3章.txt"), ".3 第3章.txt.removed");
    for (const Case& c : std::vector<Case>{{".3 第3章.txt.removed", true},
                                           {"3 第3章.txt", false},
                                           {".removed", false},
                                           {"3.removed", false},
                                           {".tomewick-1-00ab.tmp", false}}) {
        EXPECT_EQ(isRemovedChapterFileName(c.name), c.removed) << c.name;
    }
}

}  // namespace
}  // namespace tomewick

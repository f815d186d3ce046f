#include "tasks/book_update.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/chapter_capture.h"
#include "engine/file_utils.h"
#include "storage/db_operations.h"
#include "support/temp_dir.h"
#include "task_fixture.h"
#include "tasks/final_output.h"

namespace tomewick {
namespace {

namespace fs = std::filesystem;

// A book of chapters named by letters, each at "u/<letter>"; a name "B=v/B" sits at address "v/B".
std::vector<ChapterRow> bookOf(const std::vector<std::string>& names) {
    std::vector<ChapterRow> rows;
    for (const auto& n : names) {
        ChapterRow r;
        r.id = static_cast<std::int64_t>(rows.size()) + 1;
        r.task_id = 1;
        r.serial = r.id;
        const auto eq = n.find('=');
        r.name = n.substr(0, eq);
        r.url = eq == std::string::npos ? "u/" + n : n.substr(eq + 1);
        rows.push_back(r);
    }
    return rows;
}

std::vector<ContentsEntry> contentsOf(const std::vector<std::string>& names) {
    std::vector<ContentsEntry> entries;
    for (const auto& row : bookOf(names)) {
        entries.push_back({row.name, row.url});
    }
    return entries;
}

std::string namesOf(const BookUpdate& u, const std::vector<std::size_t>& rows) {
    std::string out;
    for (std::size_t r : rows) {
        out += (out.empty() ? "" : " ") + u.chapters[r].name;
    }
    return out;
}

std::string bookNames(const BookUpdate& u) {
    std::string out;
    for (const auto& c : u.chapters) {
        out += (out.empty() ? "" : " ") + c.name;
    }
    return out;
}

struct PlanCase {
    const char* name;
    std::vector<std::string> book, site;
    std::string result, added, unlisted, readdressed;
};

void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class PlanCases : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanCases, BookAfterUpdate) {
    const PlanCase& c = GetParam();
    const BookUpdate u = planBookUpdate(bookOf(c.book), contentsOf(c.site));
    EXPECT_EQ(bookNames(u), c.result);
    EXPECT_EQ(namesOf(u, u.added), c.added);
    EXPECT_EQ(namesOf(u, u.unlisted), c.unlisted);
    EXPECT_EQ(namesOf(u, u.readdressed), c.readdressed);
    for (std::size_t i = 0; i < u.chapters.size(); ++i) {
        EXPECT_EQ(u.chapters[i].serial, static_cast<std::int64_t>(i) + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Matching, PlanCases,
    ::testing::Values(
        PlanCase{"GrownAtTheEnd", {"A", "B", "C"}, {"A", "B", "C", "D", "E"}, "A B C D E", "D E", "", ""},
        PlanCase{"NothingNew", {"A", "B", "C"}, {"A", "B", "C"}, "A B C", "", "", ""},
        // Removed from the site: kept in its place, reported; the book does not shift.
        PlanCase{"RemovedOneKeepsItsPlace", {"A", "B", "C"}, {"A", "C", "D"}, "A B C D", "D", "B", ""},
        // Counting would take the site's fourth link as the book's fourth chapter.
        PlanCase{"RemovedAndGrownIsNotCounted",
                 {"A", "B", "C", "D"},
                 {"A", "C", "D", "E"},
                 "A B C D E",
                 "E",
                 "B",
                 ""},
        PlanCase{"InsertedInTheMiddle", {"A", "C"}, {"A", "B", "C"}, "A B C", "B", "", ""},
        PlanCase{"NewBeforeEverything", {"B", "C"}, {"A", "B", "C"}, "A B C", "A", "", ""},
        PlanCase{"MovedAddressMatchedByTitle", {"A", "B"}, {"A", "B=v/B", "C"}, "A B C", "C", "", "B"},
        PlanCase{"RepeatedLinkIsNotNew", {"A", "B"}, {"A", "A", "B", "C", "C"}, "A B C", "C", "", ""},
        // A "latest chapters" block above the list: the new ones go where the full list puts them.
        PlanCase{"LatestBlockAboveTheList",
                 {"A", "B", "C"},
                 {"E", "D", "C", "A", "B", "C", "D", "E"},
                 "A B C D E",
                 "D E",
                 "",
                 ""},
        PlanCase{
            "LatestBlockRepeatsAnOldOne", {"A", "B", "C"}, {"C", "A", "B", "C", "D"}, "A B C D", "D", "", ""},
        // A chapter the site moved up does not drag the new ones with it.
        PlanCase{"MovedChapterIsNoAnchor",
                 {"A", "B", "C", "D"},
                 {"A", "D", "B", "C", "E"},
                 "A B C D E",
                 "E",
                 "",
                 ""},
        PlanCase{"ChapterMovedToTheTop", {"A", "B", "C"}, {"C", "A", "B", "D"}, "A B C D", "D", "", ""},
        PlanCase{"DroppedLastChapterStaysBeforeTheNewOnes",
                 {"A", "B", "C"},
                 {"A", "B", "D", "E"},
                 "A B C D E",
                 "D E",
                 "C",
                 ""},
        PlanCase{"NewestFirstSite", {"A", "B", "C"}, {"E", "D", "C", "B", "A"}, "A B C D E", "D E", "", ""},
        // Two chapters of one title: the one at its own address is not taken by the title of a new one.
        PlanCase{"SameTitleAtItsOwnAddressStays",
                 {"请假=u/1", "A", "请假=u/2"},
                 {"请假=u/1", "A", "请假=u/2", "请假=u/3"},
                 "请假 A 请假 请假",
                 "请假",
                 "",
                 ""},
        PlanCase{"TitleOnlyAmongUnlistedRows", {"A", "B"}, {"A", "B=v/B", "B"}, "A B B", "B", "", ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PlanBookUpdate, KeepsTheBookRowsAndNumbersFilesByTheNewCount) {
    std::vector<ChapterRow> book =
        bookOf({"第1章", "第2章", "第3章", "第4章", "第5章", "第6章", "第7章", "第8章", "第9章"});
    book[2].complete = 1;
    book[2].name = "第3章 改过的名";  // the editor's name stands, not the site's
    auto site = contentsOf(
        {"第1章", "第2章", "第3章", "第4章", "第5章", "第6章", "第7章", "第8章", "第9章", "第10章"});
    const BookUpdate u = planBookUpdate(book, site);
    ASSERT_EQ(u.chapters.size(), 10u);
    EXPECT_EQ(u.chapters[2].id, 3);
    EXPECT_EQ(u.chapters[2].complete, 1);
    EXPECT_EQ(u.chapters[2].name, "第3章 改过的名");
    EXPECT_EQ(u.chapters[2].filename, getChapterFilename(3, 10, "第3章 改过的名"));
    EXPECT_EQ(u.chapters[9].id, 0);
    EXPECT_EQ(u.chapters[9].filename, "10 第10章.txt");
    EXPECT_TRUE(u.changed());
}

TEST(BookUpdateLines, SaysWhatChangedAndCutsLongLists) {
    const BookUpdate u = planBookUpdate(bookOf({"A", "B"}), contentsOf({"A", "C", "D", "E"}));
    const auto lines = bookUpdateLines(u, 2);
    const std::vector<std::string> want = {
        "新增 3 章：", "  3 C", "  4 D", "  ……另有 1 章", "网站已不再列出 1 章，仍保留在书中：", "  2 B"};
    EXPECT_EQ(lines, want);
    const auto none = bookUpdateLines(planBookUpdate(bookOf({"A"}), contentsOf({"A"})));
    EXPECT_EQ(none, std::vector<std::string>{"没有新章节。"});
}

// The stored book, its files on disk, and the update written over both.
class UpdateTaskTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());
    std::int64_t id = 0;
    fs::path save;

    // Nine chapters "第i章" at http://127.0.0.1:1/c/i.html, the first `complete` of them captured.
    void makeBook(int complete, int saveModel = 0) {
        id = test::storeRunnerTask(folder, 9, saveModel);
        ASSERT_GT(id, 0);
        save = loadTask(folder, id)->save;
        fs::create_directories(save);
        auto rows = *loadChapters(folder, id);
        std::vector<std::int64_t> done;
        for (int i = 0; i < complete; ++i) {
            ASSERT_TRUE(
                writeTextFile(save / rows[i].filename, "正文 " + std::to_string(i + 1), "UTF-8").ok());
            done.push_back(rows[i].id);
        }
        ASSERT_TRUE(markChaptersComplete(folder, done).ok());
    }

    static std::vector<ContentsEntry> siteWith(const std::vector<int>& numbers) {
        std::vector<ContentsEntry> site;
        site.reserve(numbers.size());
        for (int i : numbers) {
            site.push_back(
                {"第" + std::to_string(i) + "章", "http://127.0.0.1:1/c/" + std::to_string(i) + ".html"});
        }
        return site;
    }
};

TEST_F(UpdateTaskTest, FilesFollowTheirChaptersToTheNewNames) {
    makeBook(9);
    // Chapter 3 left the site; 5.5 appeared after 5, and 10 at the end: ten chapters, two digits.
    auto site = siteWith({1, 2, 4, 5});
    site.push_back({"第5.5章 插入", "http://127.0.0.1:1/c/55.html"});
    for (const auto& e : siteWith({6, 7, 8, 9, 10})) {
        site.push_back(e);
    }
    auto u = updateTaskChapters(folder, id, site);
    ASSERT_TRUE(u.ok()) << u.error();
    EXPECT_EQ(u->added.size(), 2u);
    EXPECT_EQ(u->unlisted.size(), 1u);
    EXPECT_TRUE(u->recapture.empty());

    auto rows = *loadChapters(folder, id);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[2].name, "第3章");
    EXPECT_EQ(rows[5].name, "第5.5章 插入");
    EXPECT_EQ(rows[10].name, "第10章");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string want = getChapterFilename(static_cast<std::int64_t>(i) + 1, 11, rows[i].name);
        EXPECT_EQ(rows[i].filename, want);
        const bool isNew = rows[i].name == "第5.5章 插入" || rows[i].name == "第10章";
        EXPECT_EQ(rows[i].complete, isNew ? 0 : 1) << rows[i].name;
        EXPECT_EQ(fs::exists(save / want), !isNew) << want;
    }
    // Each file still holds its own chapter's text.
    EXPECT_EQ(getTextfileContent(save / rows[6].filename, "UTF-8").valueOr(""), "正文 6");
    EXPECT_FALSE(fs::exists(save / "1 第1章.txt"));
}

TEST_F(UpdateTaskTest, AFileInTheWayStopsTheUpdateWithNothingChanged) {
    makeBook(9);
    // A file of the user's own under the name chapter 9 would get.
    ASSERT_TRUE(writeTextFile(save / "09 第9章.txt", "别动", "UTF-8").ok());
    auto u = updateTaskChapters(folder, id, siteWith({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(u.ok());
    EXPECT_EQ(getTextfileContent(save / "09 第9章.txt", "UTF-8").valueOr(""), "别动");
    EXPECT_TRUE(fs::exists(save / "1 第1章.txt"));
    EXPECT_TRUE(fs::exists(save / "9 第9章.txt"));
    EXPECT_EQ(loadChapters(folder, id)->size(), 9u);
}

// A form that deleted the chapter files left only its output: the rebuild needs every chapter again.
TEST_F(UpdateTaskTest, ChaptersWhoseFilesAreGoneAreCapturedAgain) {
    makeBook(9, SAVE_MERGE_DELETE);
    const auto rows = *loadChapters(folder, id);
    for (const auto& r : rows) {
        fs::remove(save / r.filename);
    }
    auto u = updateTaskChapters(folder, id, siteWith({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_TRUE(u.ok()) << u.error();
    EXPECT_EQ(u->recapture.size(), 9u);
    EXPECT_EQ(loadTaskCount(folder, id)->complete, 0);
    EXPECT_EQ(loadTaskCount(folder, id)->total, 10);
}

TEST_F(UpdateTaskTest, NothingNewWritesNothing) {
    makeBook(4);
    auto before = *loadChapters(folder, id);
    auto u = updateTaskChapters(folder, id, siteWith({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(u.ok()) << u.error();
    EXPECT_FALSE(u->changed());
    auto after = *loadChapters(folder, id);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].filename, before[i].filename);
        EXPECT_EQ(after[i].complete, before[i].complete);
    }
    EXPECT_TRUE(fs::exists(save / before[0].filename));
}

}  // namespace
}  // namespace tomewick

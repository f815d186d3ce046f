// The latest marked chapters checked against their files at the next start: a file an operating
// system crash lost or cut short (a lost page cache: truncated, its tail zeroed, its folder entry gone)
// is no longer complete; intact files, and files older than the checked marks, are left alone.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "engine/content_hash.h"
#include "storage/chapter_marks.h"
#include "storage/task_store.h"
#include "support/sample_task.h"
#include "support/temp_dir.h"
#include "tasks/final_output.h"
#include "tasks/mark_check.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

enum class Damage { CutShort, TailZeroed, Gone, Grown };

void damage(const fs::path& file, Damage how) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    switch (how) {
        case Damage::CutShort:
            fs::resize_file(file, size / 2, ec);
            break;
        case Damage::TailZeroed: {
            std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
            out.seekp(static_cast<std::streamoff>(size / 2));
            out << std::string(size - size / 2, '\0');
            break;
        }
        case Damage::Gone:
            fs::remove(file, ec);
            break;
        case Damage::Grown: {
            std::ofstream out(file, std::ios::binary | std::ios::app);
            out << "\r\n";
            break;
        }
    }
    ASSERT_FALSE(ec) << ec.message();
}

// A book of `chapters` chapters, every file written and marked in flushes of `perFlush` chapters.
struct MarkedBook {
    TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());
    std::int64_t taskId = 0;
    fs::path save;
    std::vector<ChapterRow> rows;

    MarkedBook(int chapters, int perFlush, int saveModel = 0) {
        SampleTask sample;
        sample.chapters = chapters;
        sample.saveModel = saveModel;
        taskId = *storeSampleTask(folder, sample);
        save = loadTask(folder, taskId)->save;
        rows = *loadChapters(folder, taskId);
        std::vector<ChapterMark> flush;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::string bytes;
            for (int line = 0; line < 20; ++line) {
                bytes += "第" + std::to_string(i + 1) + "章第" + std::to_string(line) + "行，夜色渐深。\r\n";
            }
            std::ofstream(save / rows[i].filename, std::ios::binary) << bytes;
            flush.push_back({rows[i].id, true, static_cast<std::int64_t>(bytes.size()), contentHash(bytes)});
            if (static_cast<int>(flush.size()) == perFlush || i + 1 == rows.size()) {
                EXPECT_TRUE(recordChapterMarks(folder, taskId, flush, 1000).ok());
                flush.clear();
            }
        }
    }
    fs::path file(std::size_t index) const { return save / rows[index].filename; }
    std::int64_t complete() const { return loadTaskCount(folder, taskId)->complete; }
};

TEST(MarkCheck, ExactlyTheLostOrDamagedOfTheLatestMarksAreNoLongerComplete) {
    // Three flushes of 100: the last two flushes, and at least the latest 256, are checked.
    MarkedBook book(300, 100);
    const std::vector<std::pair<std::size_t, Damage>> damaged = {
        {299, Damage::Gone},
        {290, Damage::CutShort},
        {280, Damage::TailZeroed},
        {250, Damage::Grown},
        {60, Damage::TailZeroed}};  // in the first flush, but among the latest 256
    for (const auto& [index, how] : damaged) {
        damage(book.file(index), how);
    }
    // Older than every checked mark: left for the end of a pass to find.
    damage(book.file(10), Damage::CutShort);

    auto check = uncompleteLostChapters(book.folder, book.taskId);
    ASSERT_TRUE(check.ok()) << check.error();
    EXPECT_EQ(check->checked, 256u);
    std::set<std::int64_t> expected;
    for (const auto& d : damaged) {
        expected.insert(book.rows[d.first].id);
    }
    EXPECT_EQ(std::set<std::int64_t>(check->lost.begin(), check->lost.end()), expected);
    EXPECT_EQ(book.complete(), 300 - 5);
    const auto after = loadChapters(book.folder, book.taskId);
    for (const ChapterRow& row : *after) {
        EXPECT_EQ(row.complete == 0, expected.contains(row.id)) << row.filename;
    }
    // Checked again, nothing more is lost.
    EXPECT_TRUE(uncompleteLostChapters(book.folder, book.taskId)->lost.empty());
}

TEST(MarkCheck, TheWholeLastTwoFlushesAreCheckedHoweverLarge) {
    MarkedBook book(700, 300);                 // flushes of 300, 300 and 100
    damage(book.file(150), Damage::CutShort);  // in the first flush: not checked
    damage(book.file(350), Damage::Gone);      // older than the latest 256, but in the last two flushes
    auto check = uncompleteLostChapters(book.folder, book.taskId);
    ASSERT_TRUE(check.ok()) << check.error();
    EXPECT_EQ(check->checked, 400u);
    EXPECT_EQ(check->lost, (std::vector<std::int64_t>{book.rows[350].id}));
}

TEST(MarkCheck, FilesAFormRemovedWithItsOutputAreNotLost) {
    MarkedBook book(20, 10, SAVE_MERGE_DELETE);
    for (std::size_t i = 0; i < book.rows.size(); ++i) {
        damage(book.file(i), Damage::Gone);
    }
    auto check = uncompleteLostChapters(book.folder, book.taskId);
    ASSERT_TRUE(check.ok()) << check.error();
    EXPECT_TRUE(check->lost.empty());
    EXPECT_EQ(book.complete(), 20);
}

}  // namespace
}  // namespace tomewick::test

#include "tasks/arrived_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/file_utils.h"
#include "storage/task_store.h"
#include "support/temp_dir.h"
#include "task_fixture.h"
#include "tasks/zip_writer.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

// A stored book of `n` chapters "第i章" whose chapters in `arrived` (1-based) are complete, each file
// holding "第i章正文".
struct Book {
    TempDir dir{"tomewick-arrived"};
    ProgramFolder folder = programFolderAt(dir.path());
    std::int64_t id = 0;
    fs::path save;

    Book(int n, const std::set<int>& arrived, int saveModel) {
        folder.resources = sourceDir();
        SampleTask task;
        task.name = "残书";
        task.chapters = n;
        task.saveModel = saveModel;
        id = *storeSampleTask(folder, task);
        save = fs::path(loadTask(folder, id)->save);
        std::vector<std::int64_t> done;
        const auto rows = *loadChapters(folder, id);
        for (const ChapterRow& c : rows) {
            if (arrived.contains(static_cast<int>(c.serial))) {
                EXPECT_TRUE(writeTextFile(save / c.filename, "\n" + c.name + "正文", "UTF-8").ok());
                done.push_back(c.id);
            }
        }
        EXPECT_TRUE(markChaptersComplete(folder, done).ok());
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(save)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Where each text stands in `text`, in order; npos for a text not found.
std::vector<std::size_t> positions(const std::string& text, const std::vector<std::string>& parts) {
    std::vector<std::size_t> at;
    at.reserve(parts.size());
    for (const auto& p : parts) {
        at.push_back(text.find(p));
    }
    return at;
}

void expectInOrder(const std::string& text, const std::vector<std::string>& parts) {
    const auto at = positions(text, parts);
    for (std::size_t i = 0; i < at.size(); ++i) {
        ASSERT_NE(at[i], std::string::npos) << parts[i] << " not in:\n" << text;
        if (i > 0) {
            EXPECT_LT(at[i - 1], at[i]) << parts[i - 1] << " after " << parts[i];
        }
    }
}

const std::vector<std::string> kBookOrder = {"第1章正文", "【本章缺失：第2章，页面不存在（404）】",
                                             "第3章正文", "【本章缺失：第4章，未能下载】", "第5章正文"};

TEST(ArrivedOutput, MergedTextHoldsTheArrivedChaptersAndANoteWhereEachMissingOneBelongs) {
    // Form 1 deletes the chapter files of a whole book; a book of what arrived keeps them.
    for (int model : {SAVE_MERGE_DELETE, SAVE_MERGE_KEEP}) {
        SCOPED_TRACE(model);
        Book book(5, {1, 3, 5}, model);
        const auto before = book.files();
        auto out = writeArrivedOutput(book.folder, book.id, {"", "页面不存在（404）"});
        ASSERT_TRUE(out) << out.error();
        EXPECT_EQ(out->written, 3U);
        ASSERT_EQ(out->missing.size(), 2U);
        EXPECT_EQ(out->missing[0].row, 1U);
        EXPECT_EQ(out->missing[0].reason, "页面不存在（404）");
        EXPECT_EQ(out->missing[1].row, 3U);
        EXPECT_EQ(out->missing[1].reason, "未能下载");
        EXPECT_EQ(out->output.path, book.save / "残书.txt");
        EXPECT_EQ(loadTask(book.folder, book.id)->filename, out->output.path.string());
        auto merged = getTextfileContent(out->output.path, "UTF-8");
        ASSERT_TRUE(merged);
        expectInOrder(*merged, kBookOrder);
        // The chapter files stay, no note lies in the save folder, the task is not complete.
        auto after = book.files();
        after.erase(std::remove(after.begin(), after.end(), "残书.txt"), after.end());
        EXPECT_EQ(after, before);
        EXPECT_EQ(loadTaskCount(book.folder, book.id)->complete, 3);
    }
}

TEST(ArrivedOutput, EpubAndArchivesHoldTheNotesInBookOrder) {
    struct Case {
        int model;
        const char* file;
    };
    for (const Case c : {Case{SAVE_EPUB_DELETE, "残书.epub"}, Case{SAVE_ZIP_DELETE, "残书.zip"},
                         Case{SAVE_MERGE_ZIP, "残书.zip"}}) {
        SCOPED_TRACE(c.model);
        Book book(5, {1, 3, 5}, c.model);
        auto out = writeArrivedOutput(book.folder, book.id, {"", "页面不存在（404）"});
        ASSERT_TRUE(out) << out.error();
        EXPECT_EQ(out->output.path, book.save / c.file);
        auto entries = readZipArchive(out->output.path);
        ASSERT_TRUE(entries) << entries.error();
        std::string all;
        std::vector<std::string> names;
        for (const ZipEntry& e : *entries) {
            names.push_back(e.name);
            if (e.name.starts_with("OEBPS/text/") || e.name.ends_with(".txt")) {
                all += e.data;
            }
        }
        expectInOrder(all, kBookOrder);
        if (c.model == SAVE_ZIP_DELETE) {
            // One member a chapter, named as the chapter files are, the notes among them.
            ASSERT_EQ(names.size(), 5U);
            EXPECT_EQ(names[1], book.save.filename().string() + "/2 第2章.txt");
        }
        EXPECT_EQ(book.files().size(), 4U);  // three chapters and the output
    }
}

TEST(ArrivedOutput, NothingArrivedWritesNothingAndFormZeroOnlyLists) {
    Book none(3, {}, SAVE_MERGE_KEEP);
    EXPECT_FALSE(writeArrivedOutput(none.folder, none.id));
    EXPECT_TRUE(none.files().empty());
    EXPECT_TRUE(loadTask(none.folder, none.id)->filename.empty());

    Book files(3, {2}, SAVE_CHAPTER_FILES);
    auto out = writeArrivedOutput(files.folder, files.id);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->missing.size(), 2U);
    EXPECT_EQ(files.files(), std::vector<std::string>{"2 第2章.txt"});
}

TEST(ArrivedOutput, ACompleteChapterWhoseFileIsGoneIsMissing) {
    Book book(3, {1, 2, 3}, SAVE_MERGE_KEEP);
    fs::remove(book.save / "2 第2章.txt");
    auto out = writeArrivedOutput(book.folder, book.id);
    ASSERT_TRUE(out) << out.error();
    ASSERT_EQ(out->missing.size(), 1U);
    EXPECT_EQ(out->missing[0].reason, "章节文件已不在");
}

TEST(ArrivedOutput, MissingReasonsFromTheSitesAnswer) {
    EXPECT_EQ(missingReasonOfStatus(404), "页面不存在（404）");
    EXPECT_EQ(missingReasonOfStatus(410), "页面不存在（410）");
    EXPECT_EQ(missingReasonOfStatus(500), "服务器返回500");
    EXPECT_EQ(missingReasonOfStatus(0), "未能下载");
}

TEST(RemoveTaskChapters, LaterChapterFilesTakeTheirNewNamesAndTheCountFollows) {
    // 10 chapters: names "01 …" to "10 …"; 8 left: "1 …" to "8 …".
    Book book(10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, SAVE_MERGE_KEEP);
    std::vector<std::int64_t> gone;
    const auto before = *loadChapters(book.folder, book.id);
    for (const ChapterRow& c : before) {
        if (c.serial == 2 || c.serial == 9) {
            gone.push_back(c.id);
        }
    }
    ASSERT_TRUE(removeTaskChapters(book.folder, book.id, gone).ok());
    const auto rows = *loadChapters(book.folder, book.id);
    ASSERT_EQ(rows.size(), 8U);
    EXPECT_EQ(loadTask(book.folder, book.id)->chapter, 8);
    const std::vector<int> numbers = {1, 3, 4, 5, 6, 7, 8, 10};
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string title = "第" + std::to_string(numbers[i]) + "章";
        EXPECT_EQ(rows[i].name, title);
        EXPECT_EQ(rows[i].serial, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(rows[i].filename, std::to_string(i + 1) + " " + title + ".txt");
        EXPECT_EQ(*getTextfileContent(book.save / rows[i].filename, "UTF-8"), "\n" + title + "正文");
        expected.push_back(rows[i].filename);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(book.files(), expected);  // the removed chapters' files are gone, nothing else left
}

TEST(RemoveTaskChapters, AForeignFileOnANewNameChangesNothing) {
    Book book(3, {1, 2, 3}, SAVE_MERGE_KEEP);
    writeBytes(book.save / "2 第3章.txt", "not the book's");
    const auto before = *loadChapters(book.folder, book.id);
    const auto filesBefore = book.files();
    const auto result = removeTaskChapters(book.folder, book.id, {before[1].id});
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(book.files(), filesBefore);
    EXPECT_EQ(loadChapters(book.folder, book.id)->size(), 3U);
    EXPECT_EQ(readBytes(book.save / "2 第3章.txt"), "not the book's");
    // Every chapter cannot go: a task keeps one.
    std::vector<std::int64_t> all;
    all.reserve(before.size());
    for (const auto& c : before) {
        all.push_back(c.id);
    }
    EXPECT_FALSE(removeTaskChapters(book.folder, book.id, all).ok());
    EXPECT_EQ(book.files(), filesBefore);
}

}  // namespace
}  // namespace tomewick::test

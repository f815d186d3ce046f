#include "tasks/final_output.h"

#include <gtest/gtest.h>

#include "engine/file_utils.h"
#include "storage/db_operations.h"
#include "storage/task_store.h"
#include "support/temp_dir.h"
#include "task_fixture.h"
#include "tasks/zip_writer.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

struct Book {
    TempDir dir;
    fs::path save = dir.path() / "my books" / "书";
    std::vector<fs::path> files;

    explicit Book(int n, const std::string& code = "UTF-8") {
        fs::create_directories(save);
        for (int i = 1; i <= n; ++i) {
            files.push_back(save / (std::to_string(i) + " 第" + std::to_string(i) + "章.txt"));
            EXPECT_TRUE(writeTextFile(files.back(), "\n第" + std::to_string(i) + "章正文\n二", code).ok());
        }
    }
    bool chaptersPresent() const {
        for (const auto& f : files) {
            if (!fs::exists(f)) {
                return false;
            }
        }
        return true;
    }
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(save)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

const std::string kMerged2 = "\r\n\r\n第1章正文\r\n二\r\n\r\n第2章正文\r\n二";

struct FormCase {
    int model;
    const char* output;  // file left in the folder, "" for none
    bool chaptersKept;
    const char* message;
};

TEST(FinalOutput, EachFormWritesItsFileAndKeepsOrDeletesChapters) {
    const FormCase cases[] = {
        {0, "", true, ""},
        {1, "书.txt", false, "已将所有章节合并到一文本文件中。"},
        {2, "书.txt", true, "已将所有章节合并到一文本文件中。"},
        {3, "书.zip", true, "已将所有章节压缩打包。"},
        {4, "书.zip", false, "已将所有章节压缩打包。"},
        {5, "书.zip", false, "已将所有章节压缩打包。"},
        {6, "书.epub", true, "已生成 epub 电子文档。"},
        {7, "书.epub", false, "已生成 epub 电子文档。"},
    };
    for (const auto& c : cases) {
        Book book(2);
        OutputOptions options;
        options.templateDir = sourceDir() / "template";
        auto out = OutputFinalFile(c.model, book.files, "书", "UTF-8", options);
        ASSERT_TRUE(out.ok()) << c.model << out.error();
        EXPECT_EQ(out->message, c.message);
        EXPECT_EQ(book.chaptersPresent(), c.chaptersKept) << c.model;
        if (std::string(c.output).empty()) {
            EXPECT_EQ(out->path, book.save / "");
            EXPECT_EQ(book.folderEntries().size(), 2u);
        } else {
            EXPECT_EQ(out->path, book.save / c.output);
            EXPECT_TRUE(fs::exists(out->path));
            EXPECT_EQ(book.folderEntries().size(), c.chaptersKept ? 3u : 1u) << c.model;
        }
        if (c.model == 1 || c.model == 2) {
            EXPECT_EQ(readBytes(out->path), kMerged2);
        }
        if (c.model == 3 || c.model == 4) {
            auto entries = readZipArchive(out->path);
            ASSERT_TRUE(entries.ok());
            ASSERT_EQ(entries->size(), 2u);
            EXPECT_EQ((*entries)[0].name, "书/1 第1章.txt");
            EXPECT_EQ((*entries)[1].name, "书/2 第2章.txt");
            EXPECT_FALSE((*entries)[0].stored);
            EXPECT_EQ((*entries)[0].data, "\r\n第1章正文\r\n二");
        }
        if (c.model == 5) {
            auto entries = readZipArchive(out->path);
            ASSERT_TRUE(entries.ok());
            ASSERT_EQ(entries->size(), 1u);
            EXPECT_EQ((*entries)[0].name, "书/书.txt");
            EXPECT_EQ((*entries)[0].data, kMerged2);
        }
    }
}

TEST(FinalOutput, BookNamedLikeAChapterFileNeverTakesThatFile) {
    for (int model : {SAVE_MERGE_DELETE, SAVE_MERGE_KEEP, SAVE_MERGE_ZIP}) {
        Book book(2);
        const std::string name = "1 第1章";  // the first chapter file is "1 第1章.txt"
        auto out = OutputFinalFile(model, book.files, name, "UTF-8");
        ASSERT_TRUE(out.ok()) << model << out.error();
        EXPECT_TRUE(fs::is_regular_file(out->path)) << model;
        EXPECT_NE(out->path, book.files[0]);
        EXPECT_EQ(out->path, expectedOutputPath(book.save, name, model, book.files));
        if (model == SAVE_MERGE_KEEP) {
            EXPECT_EQ(readBytes(book.files[0]), "\r\n第1章正文\r\n二");
        }
        if (model == SAVE_MERGE_ZIP) {
            auto entries = readZipArchive(out->path);
            ASSERT_TRUE(entries.ok());
            ASSERT_EQ(entries->size(), 1u);
            EXPECT_EQ((*entries)[0].data, kMerged2);
            EXPECT_EQ(book.folderEntries(), std::vector<std::string>{out->path.filename().string()});
        } else {
            EXPECT_EQ(readBytes(out->path), kMerged2) << model;
            EXPECT_EQ(book.chaptersPresent(), model == SAVE_MERGE_KEEP);
        }
    }
}

TEST(FinalOutput, MergedTextIsWrittenAnewNotExtended) {
    Book book(2);
    const fs::path target = book.save / "书.txt";
    ASSERT_TRUE(mergeTextFromPath(book.files, target, "UTF-8", false).ok());
    ASSERT_TRUE(mergeTextFromPath(book.files, target, "UTF-8", false).ok());
    EXPECT_EQ(readBytes(target), kMerged2);
}

TEST(FinalOutput, MergedTextInEachEncoding) {
    for (std::string code : {"GB18030", "GBK", "BIG5", "UTF-16"}) {
        Book book(1, code);
        const fs::path target = book.save / "out.txt";
        ASSERT_TRUE(mergeTextFromPath(book.files, target, code, false).ok()) << code;
        const std::string bytes = readBytes(target);
        if (code == "UTF-16") {
            ASSERT_GE(bytes.size(), 2u);
            EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
            EXPECT_EQ(bytes.substr(2, 4), std::string("\r\0\n\0", 4));
            EXPECT_EQ(bytes.find("\xFF\xFE", 2), std::string::npos);
        } else {
            auto back = getTextfileContent(target, code);
            ASSERT_TRUE(back.ok());
            EXPECT_EQ(*back, "\n\n第1章正文\n二") << code;
        }
    }
}

TEST(FinalOutput, FailedOutputDeletesNothing) {
    for (int model : {SAVE_MERGE_DELETE, SAVE_ZIP_DELETE, SAVE_MERGE_ZIP, SAVE_EPUB_DELETE}) {
        Book book(3);
        fs::remove(book.files[1]);  // a chapter file that cannot be read stops the output
        OutputOptions options;
        options.templateDir = sourceDir() / "template";
        EXPECT_FALSE(OutputFinalFile(model, book.files, "书", "UTF-8", options).ok()) << model;
        EXPECT_TRUE(fs::exists(book.files[0]));
        EXPECT_TRUE(fs::exists(book.files[2]));
        EXPECT_EQ(book.folderEntries().size(), 2u) << model;  // no partial output left behind
    }
}

// A book name that takes every byte a file name may have: each form still writes its file.
TEST(FinalOutput, LongestBookNameWritesEveryForm) {
    std::string name;
    for (int i = 0; i < 120; ++i) {
        name += "长";
    }
    for (int model = SAVE_MERGE_DELETE; model <= SAVE_EPUB_DELETE; ++model) {
        Book book(2);
        OutputOptions options;
        options.templateDir = sourceDir() / "template";
        auto out = OutputFinalFile(model, book.files, name, "UTF-8", options);
        ASSERT_TRUE(out.ok()) << model << " " << out.error();
        EXPECT_LE(out->path.filename().string().size(), 255u);
        EXPECT_TRUE(fs::is_regular_file(out->path)) << model;
        EXPECT_EQ(book.folderEntries().size(), saveModelDeletesChapters(model) ? 1u : 3u) << model;
        if (model >= SAVE_ZIP_KEEP) {
            auto entries = readZipArchive(out->path);
            ASSERT_TRUE(entries.ok()) << model;
            EXPECT_EQ(entries->size(), model == SAVE_MERGE_ZIP    ? 1u
                                       : model <= SAVE_ZIP_DELETE ? 2u
                                                                  : 9u);  // EPUB 3: nav.xhtml, cover.xhtml
        }
    }
}

TEST(FinalOutput, BookNameCannotLeaveTheSaveFolder) {
    for (std::string name : {"../../escape", "/etc/passwd", "..", "a/b\\c"}) {
        const fs::path p = outputFilePath("/tmp/x/save", name, "txt");
        EXPECT_EQ(p.parent_path(), fs::path("/tmp/x/save")) << name;
        EXPECT_NE(p.filename().string().find(".txt"), std::string::npos);
    }
}

TEST(FinalOutput, DeleteChapterFileCountsAndRemovesEmptyFolderOnlyWithDir) {
    for (int dir : {0, 1}) {
        TempDir tmp;
        ProgramFolder folder = programFolderAt(tmp.path());
        const auto id = storeRunnerTask(folder, 3, SAVE_MERGE_DELETE);
        auto task = loadTask(folder, id);
        ASSERT_TRUE(task.ok());
        auto chapters = loadChapters(folder, id);
        fs::create_directories(task->save);
        for (const auto& c : *chapters) {
            ASSERT_TRUE(writeTextFile(fs::path(task->save) / c.filename, "\ntext").ok());
        }
        ASSERT_TRUE(outputTaskFile(folder, id).ok());  // form 1 deletes the chapter files
        EXPECT_EQ(deleteChapterFile(folder, id, dir), 1);
        EXPECT_EQ(fs::exists(task->save), dir == 0);
    }
}

TEST(FinalOutput, DeleteChapterFileClearsLeftoversOfAnInterruptedWrite) {
    TempDir tmp;
    ProgramFolder folder = programFolderAt(tmp.path());
    const auto id = storeRunnerTask(folder, 2);
    auto task = loadTask(folder, id);
    fs::create_directories(task->save);
    // What a capture killed in the middle of a write leaves: a hidden temporary file, nothing else.
    writeBytes(fs::path(task->save) / ".tomewick-00000000deadbeef.tmp", "half");
    writeBytes(fs::path(task->save) / "notes.tmp", "the user's");
    EXPECT_EQ(deleteChapterFile(folder, id, 1), 0);
    EXPECT_FALSE(fs::exists(fs::path(task->save) / ".tomewick-00000000deadbeef.tmp"));
    EXPECT_TRUE(fs::exists(fs::path(task->save) / "notes.tmp"));
    fs::remove(fs::path(task->save) / "notes.tmp");
    EXPECT_EQ(deleteChapterFile(folder, id, 1), 0);
    EXPECT_FALSE(fs::exists(task->save));
}

TEST(FinalOutput, OutputTaskFileRecordsThePathAndCanBeProducedAgain) {
    TempDir tmp;
    ProgramFolder folder = programFolderAt(tmp.path());
    const auto id = storeRunnerTask(folder, 2, SAVE_ZIP_DELETE);
    auto task = loadTask(folder, id);
    auto chapters = loadChapters(folder, id);
    fs::create_directories(task->save);
    for (const auto& c : *chapters) {
        ASSERT_TRUE(writeTextFile(fs::path(task->save) / c.filename, "\ntext").ok());
    }
    auto out = outputTaskFile(folder, id);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(loadTask(folder, id)->filename, out->path.string());
    // Again, with the chapter files gone: the archive already holds them.
    auto again = outputTaskFile(folder, id);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again->path, out->path);
    EXPECT_EQ(readZipArchive(out->path)->size(), 2u);
}

TEST(FinalOutput, DeleteChapterFileTouchesNothingOutsideTheSaveFolder) {
    TempDir tmp;
    ProgramFolder folder = programFolderAt(tmp.path());
    const auto id = storeRunnerTask(folder, 1);
    auto task = loadTask(folder, id);
    fs::create_directories(task->save);
    const fs::path outside = tmp.path() / "keep.txt";
    writeBytes(outside, "x");
    ASSERT_TRUE(updateTaskFilename(folder, id, outside.string()).ok());
    ASSERT_TRUE(setDatabFromSQL(folder, "UPDATE ChaptersList SET filename=? WHERE task_id=?",
                                {SqlValue{std::string("../../keep.txt")}, SqlValue{id}}, TASK_DB));
    EXPECT_EQ(deleteChapterFile(folder, id, 1), 0);
    EXPECT_TRUE(fs::exists(outside));
}

}  // namespace
}  // namespace tomewick::test

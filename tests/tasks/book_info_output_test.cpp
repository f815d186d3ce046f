// The book's information stored with a task goes into its output: the EPUB's metadata and the head of
// the merged text; a task without it writes what it always wrote.

#include <gtest/gtest.h>

#include "engine/file_utils.h"
#include "storage/book_info_store.h"
#include "storage/task_store.h"
#include "support/epubcheck.h"
#include "support/http_server.h"
#include "support/sample_task.h"
#include "support/temp_dir.h"
#include "tasks/final_output.h"
#include "tasks/zip_writer.h"

namespace tomewick {
namespace {

namespace fs = std::filesystem;

std::string entry(const fs::path& archive, const std::string& name) {
    auto entries = readZipArchive(archive);
    EXPECT_TRUE(entries.ok());
    for (const ZipEntry& e : entries.valueOr({})) {
        if (e.name == name) {
            return e.data;
        }
    }
    return {};
}

struct Case {
    const char* name;
    int saveModel;
};

class BookInfoOutput : public ::testing::TestWithParam<Case> {};

TEST_P(BookInfoOutput, MetadataAndMergedHead) {
    test::TempDir dir;
    const ProgramFolder folder = programFolderAt(dir.path());
    test::SampleTask sample;
    sample.name = "山海书";
    sample.chapters = 2;
    sample.complete = 2;
    sample.files = true;
    sample.saveModel = GetParam().saveModel;
    auto id = test::storeSampleTask(folder, sample);
    ASSERT_TRUE(id.ok()) << id.error();
    TaskBookInfo book;
    book.info = {"李白 & 杜甫", "第一行\n第二行", "", "玄幻", ""};
    ASSERT_TRUE(saveBookInfo(folder, *id, book).ok());

    auto out = outputTaskFile(folder, *id);
    ASSERT_TRUE(out.ok()) << out.error();
    const int model = GetParam().saveModel;
    if (model == SAVE_EPUB_KEEP) {
        const std::string opf = entry(out->path, "OEBPS/content.opf");
        EXPECT_NE(opf.find("<dc:creator>李白 &amp; 杜甫</dc:creator>"), std::string::npos) << opf;
        EXPECT_NE(opf.find("<dc:description>第一行\n第二行</dc:description>"), std::string::npos) << opf;
        EXPECT_NE(opf.find("<dc:subject>玄幻</dc:subject>"), std::string::npos) << opf;
        if (test::epubcheckInstalled()) {
            EXPECT_EQ(test::epubcheckProblems(out->path), "");
        }
        return;
    }
    std::string text = model == SAVE_MERGE_ZIP ? entry(out->path, "山海书/山海书.txt")
                                               : getTextfileContent(out->path, "UTF-8").valueOr("");
    std::erase(text, '\r');
    EXPECT_TRUE(
        text.starts_with("书名：山海书\n作者：李白 & 杜甫\n类别：玄幻\n简介：\n第一行\n第二行\n\nchapter"))
        << text;
}

INSTANTIATE_TEST_SUITE_P(Forms, BookInfoOutput,
                         ::testing::Values(Case{"merged", SAVE_MERGE_KEEP},
                                           Case{"merged_zip", SAVE_MERGE_ZIP}, Case{"epub", SAVE_EPUB_KEEP}),
                         [](const auto& row) { return std::string(row.param.name); });

// A cover address that answers a page or nothing leaves the book with its text cover, and the
// message says why the picture is missing.
TEST(BookInfoOutput, ACoverThatIsNoPictureIsNamedInTheMessage) {
    test::HttpServer server;
    server.server().Get("/page.jpg", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>请先登录</body></html>", "text/html");
    });
    server.start();
    const std::pair<std::string, std::string> cases[] = {{server.url("/page.jpg"), "不是图片"},
                                                         {server.url("/gone.jpg"), "服务器返回 404"}};
    for (const auto& [cover, why] : cases) {
        test::TempDir dir;
        const ProgramFolder folder = programFolderAt(dir.path());
        test::SampleTask sample;
        sample.name = "山海书";
        sample.chapters = 2;
        sample.complete = 2;
        sample.files = true;
        sample.saveModel = SAVE_EPUB_KEEP;
        auto id = test::storeSampleTask(folder, sample);
        ASSERT_TRUE(id.ok()) << id.error();
        TaskBookInfo book;
        book.info.author = "李白";
        book.info.cover = cover;
        ASSERT_TRUE(saveBookInfo(folder, *id, book).ok());

        auto out = outputTaskFile(folder, *id);
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_NE(out->message.find("封面未能获取（" + why + "）"), std::string::npos) << out->message;
        EXPECT_NE(entry(out->path, "OEBPS/cover.xhtml").find("山海书"), std::string::npos);
        if (test::epubcheckInstalled()) {
            EXPECT_EQ(test::epubcheckProblems(out->path), "");
        }
    }
}

}  // namespace
}  // namespace tomewick

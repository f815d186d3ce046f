// The page that opens every EPUB book: the cover image when the save folder holds one, else the book
// name and the author as text; in either version, epubcheck clean.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/book_images.h"
#include "engine/file_utils.h"
#include "support/epubcheck.h"
#include "support/temp_dir.h"
#include "tasks/epub_writer.h"
#include "tasks/zip_writer.h"

namespace tomewick {
namespace {

namespace fs = std::filesystem;

constexpr unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00,
    0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01,
    0x0d, 0x0a, 0x2d, 0xb4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

struct Case {
    const char* name;
    int version;
    bool image;
};

class EpubCover : public ::testing::TestWithParam<Case> {};

TEST_P(EpubCover, OpensTheBook) {
    const Case c = GetParam();
    test::TempDir dir;
    const fs::path chapter = dir.path() / "1 第1章 开始.txt";
    ASSERT_TRUE(writeTextFile(chapter, "第一行", "UTF-8").ok());
    fs::path cover;
    if (c.image) {
        cover = dir.path() / "cover.png";
        std::ofstream(cover, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
        ASSERT_EQ(findCoverFile(dir.path()), cover);
    } else {
        // A file that is no image leaves the text cover.
        std::ofstream(dir.path() / "cover.jpg") << "<html>not found</html>";
    }
    ePublication book("山<海>书", dir.path() / "book.epub", "w", "UTF-8", {chapter}, dir.path() / "none",
                      "k");
    book.setVersion(c.version);
    BookInfo info;
    info.author = "李白";
    book.setBookInfo(info);
    book.setCover(c.image ? cover : dir.path() / "cover.jpg");
    ASSERT_TRUE(book.cradte_ePubBook().ok());
    auto entries = readZipArchive(dir.path() / "book.epub");
    ASSERT_TRUE(entries.ok());
    std::map<std::string, std::string> byName;
    for (ZipEntry& e : *entries) {
        byName[e.name] = std::move(e.data);
    }
    const std::string& opf = byName["OEBPS/content.opf"];
    const std::string& page = byName["OEBPS/cover.xhtml"];
    EXPECT_NE(opf.find("<itemref idref=\"titlepage\"/>"), std::string::npos) << opf;
    EXPECT_EQ(opf.find("<itemref"), opf.find("<itemref idref=\"titlepage\"/>")) << opf;
    if (c.image) {
        EXPECT_EQ(byName.count("OEBPS/images/cover.png"), 1u);
        EXPECT_NE(page.find("<img src=\"images/cover.png\" alt=\"山&lt;海&gt;书\""), std::string::npos)
            << page;
    } else {
        EXPECT_EQ(opf.find("cover-image"), std::string::npos) << opf;
        EXPECT_NE(page.find("<h1 style=\"text-align: center; margin-top: 30%;\">山&lt;海&gt;书</h1>"),
                  std::string::npos)
            << page;
        EXPECT_NE(page.find("<p style=\"text-align: center;\">李白</p>"), std::string::npos) << page;
    }
    if (test::epubcheckInstalled()) {
        EXPECT_EQ(test::epubcheckProblems(dir.path() / "book.epub"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, EpubCover,
                         ::testing::Values(Case{"epub3_image", 3, true}, Case{"epub3_text", 3, false},
                                           Case{"epub2_image", 2, true}, Case{"epub2_text", 2, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BookImages, MediaTypesFromTheFirstBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string("\xFF\xD8\xFF\xE0", 4), "image/jpeg"},
        {std::string(reinterpret_cast<const char*>(kPng), sizeof kPng), "image/png"},
        {"GIF89a....", "image/gif"},
        {"RIFF1234WEBPVP8 ", "image/webp"},
        {"<svg xmlns=", ""},
        {"", ""}};
    for (const auto& [bytes, type] : cases) {
        EXPECT_EQ(imageMediaType(bytes), type) << type;
    }
}

}  // namespace
}  // namespace tomewick

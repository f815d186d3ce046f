// A traditional-Chinese book whose chapter files are BIG5 comes out simplified in every output form,
// while the chapter files stay as they were downloaded. BIG5 cannot hold simplified characters, so the
// converted text files are UTF-8.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/chapter_capture.h"
#include "engine/encoding.h"
#include "engine/file_utils.h"
#include "support/epubcheck.h"
#include "support/temp_dir.h"
#include "tasks/final_output.h"
#include "tasks/zip_writer.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

// The text of the real traditional-Chinese chapter page, or a short one when the pages are absent.
std::string traditionalChapter() {
    const fs::path page = realPagesDir() / "hjwzw" / "chapter.html";
    if (!realPagesDir().empty() && fs::exists(page)) {
        auto text = pageTextFromHtml(
            readBytes(page), 3, "div", "style",
            "font-size: 20px; line-height: 30px; word-wrap: break-word; table-layout: fixed; word-break: "
            "break-all; width: 750px; margin: 0 auto; text-indent: 2em;",
            3, 1, 1, "", "", 1);
        // Lines holding characters BIG5 lacks (a few symbols of the page) are left out.
        std::string kept;
        std::size_t start = 0;
        while (text && start <= text->size()) {
            const std::size_t end = std::min(text->find('\n', start), text->size());
            const std::string line = text->substr(start, end - start);
            if (encodeText(line, "BIG5").ok()) {
                kept += line + "\n";
            }
            start = end + 1;
        }
        if (kept.find("他們") != std::string::npos) {
            return kept;
        }
    }
    return "\n周凡勉力眨了一下眼睛，是他們回來了嗎？\n黑暗恐懼";
}

struct Big5Book {
    TempDir dir;
    fs::path save = dir.path() / "恐怖修仙世界";
    std::vector<fs::path> files;
    std::vector<std::string> chapterBytes;

    Big5Book() {
        fs::create_directories(save);
        const std::string text = traditionalChapter();
        for (const char* title : {"1 第1章 黑暗恐懼", "2 第2章 他們回來了"}) {
            files.push_back(save / (std::string(title) + ".txt"));
            EXPECT_TRUE(writeTextFile(files.back(), text, "BIG5").ok());
            chapterBytes.push_back(readBytes(files.back()));
        }
    }
    void expectChaptersUntouched() const {
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(readBytes(files[i]), chapterBytes[i]) << files[i];
        }
    }
};

void expectSimplified(const std::string& utf8, const std::string& where) {
    EXPECT_NE(utf8.find("他们"), std::string::npos) << where;
    EXPECT_EQ(utf8.find("他們"), std::string::npos) << where;
    EXPECT_EQ(utf8.find("恐懼"), std::string::npos) << where;
}

TEST(TextConversion, MergedTextIsSimplifiedInTheTaskEncoding) {
    Big5Book b;
    OutputOptions options;
    options.conversion = TextConversion::TraditionalToSimplified;
    auto out = OutputFinalFile(SAVE_MERGE_KEEP, b.files, "恐怖修仙世界", "BIG5", options);
    ASSERT_TRUE(out.ok()) << out.error();
    auto text = decodeStrict(readBytes(out->path), "UTF-8");
    ASSERT_TRUE(text.ok());
    expectSimplified(*text, "merged text");
    EXPECT_NE(text->find("\r\n"), std::string::npos);
    b.expectChaptersUntouched();
}

TEST(TextConversion, ArchiveMembersAreSimplifiedNamesAndText) {
    Big5Book b;
    OutputOptions options;
    options.conversion = TextConversion::TraditionalToSimplified;
    auto out = OutputFinalFile(SAVE_ZIP_KEEP, b.files, "恐怖修仙世界", "BIG5", options);
    ASSERT_TRUE(out.ok()) << out.error();
    auto entries = readZipArchive(out->path);
    ASSERT_TRUE(entries.ok());
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].name, "恐怖修仙世界/1 第1章 黑暗恐惧.txt");
    for (const auto& e : *entries) {
        auto text = decodeStrict(e.data, "UTF-8");
        ASSERT_TRUE(text.ok());
        expectSimplified(*text, e.name);
    }
    b.expectChaptersUntouched();
}

TEST(TextConversion, EpubIsSimplifiedAndPassesEpubcheck) {
    Big5Book b;
    OutputOptions options;
    options.conversion = TextConversion::TraditionalToSimplified;
    options.templateDir = sourceDir() / "template";
    auto out = OutputFinalFile(SAVE_EPUB_KEEP, b.files, "恐怖修仙世界", "BIG5", options);
    ASSERT_TRUE(out.ok()) << out.error();
    auto entries = readZipArchive(out->path);
    ASSERT_TRUE(entries.ok());
    std::string all;
    for (const auto& e : *entries) {
        if (e.name == "OEBPS/content.opf") {
            EXPECT_NE(e.data.find("<dc:language>zh-CN</dc:language>"), std::string::npos);
        }
        all += e.data;
    }
    expectSimplified(all, "book");
    EXPECT_NE(all.find("第1章 黑暗恐惧"), std::string::npos);
    b.expectChaptersUntouched();
    if (!epubcheckInstalled()) {
        GTEST_SKIP() << "epubcheck not installed";
    }
    EXPECT_EQ(epubcheckProblems(out->path), "");
}

TEST(TextConversion, MergedTextKeepsTheTaskEncodingWhenItHoldsTheText) {
    Big5Book b;
    OutputOptions options;
    options.conversion = TextConversion::None;
    auto out = OutputFinalFile(SAVE_MERGE_KEEP, b.files, "恐怖修仙世界", "BIG5", options);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_TRUE(decodeStrict(readBytes(out->path), "BIG5").ok());
    EXPECT_FALSE(decodeStrict(readBytes(out->path), "UTF-8").ok());
}

TEST(TextConversion, TraditionalBookSaysZhTw) {
    TempDir dir;
    const fs::path file = dir.path() / "1 第一章 旧友.txt";
    ASSERT_TRUE(writeTextFile(file, "\n旧友重逢", "UTF-8").ok());
    OutputOptions options;
    options.conversion = TextConversion::SimplifiedToTraditional;
    auto out = OutputFinalFile(SAVE_EPUB_KEEP, {file}, "书", "UTF-8", options);
    ASSERT_TRUE(out.ok()) << out.error();
    auto entries = readZipArchive(out->path);
    ASSERT_TRUE(entries.ok());
    std::string all;
    for (const auto& e : *entries) {
        all += e.data;
    }
    EXPECT_NE(all.find("<dc:language>zh-TW</dc:language>"), std::string::npos);
    EXPECT_NE(all.find("<dc:title>書</dc:title>"), std::string::npos);
    EXPECT_NE(all.find("舊友重逢"), std::string::npos);
}

}  // namespace
}  // namespace tomewick::test

// A NUL byte in a chapter file (a site's stray control byte) cuts no output short: the text after it
// and every later chapter reach the merged text, the archive and the book, converted or not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/chinese_convert.h"
#include "engine/file_utils.h"
#include "support/temp_dir.h"
#include "tasks/final_output.h"
#include "tasks/zip_writer.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

TEST(ChineseConvert, ConvertsByLengthPastANulByte) {
    const std::string text = std::string("體育\0後來", 13) + "說";
    auto converted = convertChinese(text, TextConversion::TraditionalToSimplified);
    ASSERT_TRUE(converted.ok()) << converted.error();
    EXPECT_EQ(*converted, std::string("体育\0后来", 13) + "说");
    auto back = convertChinese(std::string("\0", 1), TextConversion::SimplifiedToTraditional);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, std::string("\0", 1));
}

struct NulCase {
    const char* name;
    int model;
    TextConversion conversion;
};

class NulInAChapter : public ::testing::TestWithParam<NulCase> {};

// Twenty chapters, the third holding a NUL between two lines: every chapter's last line is in the output.
TEST_P(NulInAChapter, EveryChapterReachesTheOutput) {
    const NulCase& c = GetParam();
    TempDir dir;
    const fs::path save = dir.path() / "書";
    fs::create_directories(save);
    std::vector<fs::path> files;
    for (int i = 1; i <= 20; ++i) {
        files.push_back(save / (std::to_string(i) + " 第" + std::to_string(i) + "章.txt"));
        std::string text = "\n第" + std::to_string(i) + "章開頭";
        if (i == 3) {
            text += std::string("\0", 1);
        }
        text += "\n結尾" + std::to_string(i) + "號";
        ASSERT_TRUE(writeTextFile(files.back(), text, "UTF-8").ok());
    }
    OutputOptions options;
    options.conversion = c.conversion;
    options.templateDir = sourceDir() / "template";
    auto out = OutputFinalFile(c.model, files, "書", "UTF-8", options);
    ASSERT_TRUE(out.ok()) << out.error();
    std::string all;
    if (c.model == SAVE_MERGE_KEEP) {
        all = readBytes(out->path);
    } else {
        auto entries = readZipArchive(out->path);
        ASSERT_TRUE(entries.ok());
        for (const auto& e : *entries) {
            all += e.data;
        }
    }
    const bool simplified = c.conversion == TextConversion::TraditionalToSimplified;
    for (int i = 1; i <= 20; ++i) {
        const std::string last =
            (simplified ? "结尾" : "結尾") + std::to_string(i) + (simplified ? "号" : "號");
        EXPECT_NE(all.find(last), std::string::npos) << last;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, NulInAChapter,
    ::testing::Values(NulCase{"Merged", SAVE_MERGE_KEEP, TextConversion::None},
                      NulCase{"MergedConverted", SAVE_MERGE_KEEP, TextConversion::TraditionalToSimplified},
                      NulCase{"ZipConverted", SAVE_ZIP_KEEP, TextConversion::TraditionalToSimplified},
                      NulCase{"Epub", SAVE_EPUB_KEEP, TextConversion::None},
                      NulCase{"EpubConverted", SAVE_EPUB_KEEP, TextConversion::TraditionalToSimplified}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tomewick::test

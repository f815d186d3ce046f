#include "engine/file_utils.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/encoding.h"
#include "support/fail_after_bytes_sink.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

namespace fs = std::filesystem;
using test::FailAfterBytesSink;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool isValidUtf8(const std::string& text) {
    return decodeStrict(text, "UTF-8").ok();
}

TEST(LegalFileName, Table) {
    struct Case {
        std::string name, expected;
    };
    for (const Case& c : std::vector<Case>{
             {"第1章:开始?", "第1章：开始？"},
             {R"(a*b\c/d|e"f<g>h)", "a＊b＼c／d｜e＂f＜g＞h"},
             {" 前有空格后有点.", " 前有空格后有点."},
             {"../../etc/passwd", "..／..／etc／passwd"},
             {"a\tb\nc\x7f"
              "d\u0085e",
              "abcde"},
             {"", "未命名"},
             {".", "未命名"},
             {"..", "未命名"},
             {"\x01\x02", "未命名"},
             {"...", "..."},
             {"普通 名字.txt", "普通 名字.txt"},
         }) {
        EXPECT_EQ(legalFileName(c.name), c.expected) << c.name;
    }
}

TEST(LegalFileName, LongNamesAreCutAtCharacterBoundaryKeepingExtension) {
    std::string chinese;
    for (int i = 0; i < 100; ++i) {
        chinese += "章";  // three bytes each
    }
    std::string withExtension = legalFileName(chinese + ".txt");
    EXPECT_LE(withExtension.size(), INT_MAX_FILE_NAME_BYTES);
    EXPECT_EQ(withExtension, chinese.substr(0, 249) + ".txt");
    EXPECT_TRUE(isValidUtf8(withExtension));

    // A "extension" too long to be one is cut like the rest of the name.
    std::string longTail = "a." + chinese;
    std::string cut = legalFileName(longTail);
    EXPECT_EQ(cut, longTail.substr(0, 254));
    EXPECT_TRUE(isValidUtf8(cut));

    // Replacements grow the name (one byte to three) before the length is checked.
    std::string colons(200, ':');
    std::string legal = legalFileName(colons);
    EXPECT_EQ(legal.size(), 255u);
    EXPECT_TRUE(isValidUtf8(legal));

    EXPECT_EQ(shortenFileName("001 " + chinese + ".txt", 20), "001 章章章章.txt");
    EXPECT_EQ(shortenFileName("short.txt", 20), "short.txt");

    // The shortened name is usable on the disk.
    TempDir dir;
    EXPECT_TRUE(writeTextFile(dir.path() / withExtension, "x").ok());
}

TEST(FileUtils, ConvertB2Q) {
    EXPECT_EQ(convertB2Q("A b"), "\uFF21\u3000\uFF42");
    EXPECT_EQ(convertB2Q("中~!"), "中\uFF5E\uFF01");
    EXPECT_EQ(convertB2Q(""), "");
    EXPECT_EQ(convertB2Q("\t"), "\t");
}

TEST(FileUtils, IsEmptyDir) {
    TempDir dir;
    fs::path folder = dir.path() / "f";
    EXPECT_FALSE(isEmptyDir(folder));  // missing
    fs::create_directory(folder);
    EXPECT_TRUE(isEmptyDir(folder));
    fs::create_directory(folder / "sub");
    EXPECT_FALSE(isEmptyDir(folder));
    EXPECT_TRUE(isEmptyDir(folder / "sub"));
    writeBytes(dir.path() / "file", "x");
    EXPECT_FALSE(isEmptyDir(dir.path() / "file"));
}

// "中丂": 丂 is in GBK but not in GB2312.
const std::string kGbkOutsideGb2312 = "\xD6\xD0\x81\x40";

TEST(FolderCreation, OneLevelOnlyAndNeverLosingARace) {
    TempDir dir;
    EXPECT_FALSE(createFolderOneLevel(dir.path() / "no-parent" / "book"));
    EXPECT_FALSE(fs::exists(dir.path() / "no-parent"));
    EXPECT_TRUE(createFolderOneLevel(dir.path() / "book"));
    EXPECT_TRUE(createFolderOneLevel(dir.path() / "book"));  // already there
    writeBytes(dir.path() / "file", "x");
    EXPECT_FALSE(createFolderOneLevel(dir.path() / "file"));

    // Runs starting at the same moment on the same new folder: every one of them has its folder.
    constexpr int kRounds = 200, kRunners = 8;
    int refused = 0;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path folder = dir.path() / ("race" + std::to_string(round));
        std::atomic<int> ready{0};
        std::atomic<int> failed{0};
        std::vector<std::thread> runners;
        runners.reserve(kRunners);
        for (int i = 0; i < kRunners; ++i) {
            runners.emplace_back([&] {
                ready.fetch_add(1);
                while (ready.load() < kRunners) {
                }
                if (!createFolderOneLevel(folder)) {
                    failed.fetch_add(1);
                }
            });
        }
        for (auto& t : runners) {
            t.join();
        }
        refused += failed.load();
    }
    EXPECT_EQ(refused, 0);
}

TEST(TextFileRead, GbkReadAsGb2312FallsBackToUtf8DroppingBadBytes) {
    TempDir dir;
    fs::path file = dir.path() / "gbk.txt";
    writeBytes(file, "abc\n" + kGbkOutsideGb2312 + "\nxyz\r\n");
    auto text = getTextfileContent(file, "GB2312");
    ASSERT_TRUE(text.ok()) << text.error();
    // D6 starts no sequence with D0 and goes; D0 81 is a well-formed U+0401; line ends stay as they were.
    EXPECT_EQ(*text, "abc\n\xD0\x81@\nxyz\r\n");
    // In GBK itself the same bytes read properly, line ends made LF.
    auto gbk = getTextfileContent(file, "GBK");
    ASSERT_TRUE(gbk.ok());
    EXPECT_EQ(*gbk, "abc\n中丂\nxyz\n");
}

TEST(TextFileRead, DetectsEncodingAndNormalisesLineEnds) {
    TempDir dir;
    struct Case {
        std::string name, bytes, expected;
    };
    std::string paragraph =
        "第一章 开始\r\n天下大势，分久必合，合久必分。\r周末七国分争，并入于秦。\n及秦灭之后，楚、汉分争。";
    std::string expected =
        "第一章 开始\n天下大势，分久必合，合久必分。\n周末七国分争，并入于秦。\n及秦灭之后，楚、汉分争。";
    for (const Case& c : std::vector<Case>{
             {"utf8.txt", paragraph, expected},
             {"gb.txt", *encodeText(paragraph, "GB18030"), expected},
             {"bom.txt", "\xEF\xBB\xBF" + paragraph, expected},
             {"utf16.txt", "\xFF\xFE" + *encodeText(paragraph, "UTF-16LE"), expected},
             {"empty.txt", "", ""},
         }) {
        writeBytes(dir.path() / c.name, c.bytes);
        auto text = getTextfileContent(dir.path() / c.name);
        ASSERT_TRUE(text.ok()) << c.name << ": " << text.error();
        EXPECT_EQ(*text, c.expected) << c.name << " read as " << detectFileCode(dir.path() / c.name);
    }
    EXPECT_EQ(detectFileCode(dir.path() / "empty.txt"), "UTF-8");
    std::string code = detectFileCode(dir.path() / "gb.txt");
    EXPECT_EQ(code, upperAscii(code));
}

TEST(TextFileRead, MissingFileAndUnknownEncodingAreErrors) {
    TempDir dir;
    EXPECT_FALSE(getTextfileContent(dir.path() / "missing.txt").ok());
    writeBytes(dir.path() / "a.txt", "abc");
    EXPECT_FALSE(getTextfileContent(dir.path() / "a.txt", "NO-SUCH-CODE").ok());
    EXPECT_EQ(*getTextfileContent(dir.path() / "a.txt", "utf-8"), "abc");
}

TEST(TextFileSave, WritesCrLfInTheNamedEncoding) {
    TempDir dir;
    fs::path file = dir.path() / "out.txt";
    ASSERT_TRUE(writeTextFile(file, "第一行\n第二行\r\n\n末行").ok());
    EXPECT_EQ(readBytes(file), "第一行\r\n第二行\r\n\r\n末行");
    ASSERT_TRUE(writeTextFile(file, "中文\n", "GBK").ok());
    EXPECT_EQ(readBytes(file), "\xD6\xD0\xCE\xC4\r\n");
    EXPECT_EQ(*getTextfileContent(file, "GBK"), "中文\n");
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"out.txt"}));
}

TEST(TextFileSave, CharacterTheEncodingLacksWritesNothing) {
    TempDir dir;
    fs::path file = dir.path() / "nbsp.txt";
    const std::string text = "甲\u00A0乙";
    writeBytes(file, "old");
    EXPECT_FALSE(writeTextFile(file, text, "GBK").ok());
    EXPECT_EQ(readBytes(file), "old");
    EXPECT_FALSE(writeTextFile(dir.path() / "new.txt", text, "GBK").ok());
    EXPECT_FALSE(writeTextFile(dir.path() / "new.txt", text, "NO-SUCH-CODE").ok());
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"nbsp.txt"}));

    ASSERT_TRUE(writeTextFile(file, text, "GB18030").ok());
    EXPECT_EQ(*decodeStrict(readBytes(file), "GB18030"), text);
    ASSERT_TRUE(writeTextFile(file, text, "UTF-8").ok());
    EXPECT_EQ(readBytes(file), text);
}

TEST(TextFileSave, FullDiskLeavesOldFileAndNoTemporary) {
    TempDir dir;
    fs::path file = dir.path() / "chapter.txt";
    writeBytes(file, "old content");
    std::string big(std::size_t{300} * 1024, 'x');
    for (std::size_t limit : {std::size_t{0}, std::size_t{10}, std::size_t{100} * 1024}) {
        FailAfterBytesSink sink(limit);
        Status written = writeFileAtomically(file, big, sink);
        EXPECT_FALSE(written.ok()) << limit;
        EXPECT_EQ(readBytes(file), "old content") << limit;
        EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"chapter.txt"})) << limit;
    }
    FailAfterBytesSink small(4);
    EXPECT_FALSE(writeTextFile(dir.path() / "new.txt", "hello", "UTF-8", small).ok());
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"chapter.txt"}));

    // Room enough: the sink writes through.
    FailAfterBytesSink roomy(big.size());
    ASSERT_TRUE(writeFileAtomically(file, big, roomy).ok());
    EXPECT_EQ(readBytes(file), big);
}

TEST(TextFileSave, UnwritablePlacesFail) {
    TempDir dir;
    EXPECT_FALSE(writeTextFile(dir.path() / "no-folder" / "a.txt", "x").ok());
    EXPECT_FALSE(fs::exists(dir.path() / "no-folder"));
    fs::create_directory(dir.path() / "folder");
    EXPECT_FALSE(writeTextFile(dir.path() / "folder", "x").ok());
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
}

TEST(TextFileSave, ManyThreadsWritingTheirOwnFiles) {
    TempDir dir;
    constexpr int kThreads = 8;
    constexpr int kFiles = 25;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int f = 0; f < kFiles; ++f) {
                std::string name = std::to_string(t) + "-" + std::to_string(f) + ".txt";
                std::string text = "线程" + std::to_string(t) + "\n文件" + std::to_string(f);
                if (!writeTextFile(dir.path() / name, text, "GB18030").ok()) {
                    ++failures[t];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0);
        for (int f = 0; f < kFiles; ++f) {
            std::string name = std::to_string(t) + "-" + std::to_string(f) + ".txt";
            auto text = getTextfileContent(dir.path() / name, "GB18030");
            ASSERT_TRUE(text.ok());
            EXPECT_EQ(*text, "线程" + std::to_string(t) + "\n文件" + std::to_string(f));
        }
    }
    EXPECT_EQ(entriesOf(dir.path()).size(), std::size_t{kThreads} * kFiles);
}

}  // namespace
}  // namespace tomewick

#include "editor/list_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "engine/encoding.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {
namespace fs = std::filesystem;

// Chapter rules of a GBK book, every kind of value set once.
RuleList chapterRules() {
    RuleSet rules;
    rules.ContentModel = 2;
    rules.ContentAttrName = "class";
    rules.ContentAttrValue = "showtxt";
    rules.TrimModel = 3;
    rules.CleanAd1 = "^.*本章未完.*\\n?";
    return makeRuleList(rules, "GBK", "同目录页");
}

ChapterList threeChapters() {
    return ChapterList(std::vector<ChapterItem>{{"第1章 雨夜", "http://127.0.0.1/gbk/1.html"},
                                                {"第2章 旧剑", "http://127.0.0.1/gbk/2.html"},
                                                {"第3章 远行", "http://127.0.0.1/gbk/3.html"}});
}

const std::string kExpectedText =
    "[RULES] 本段信息为网站的章节捕获规则，如只不需要导入本软件可自行删除\r\n"
    "\r\n"
    "内容模式=2\r\n"
    "内容标签名关键字=\r\n"
    "内容属性名=class\r\n"
    "内容属性值=showtxt\r\n"
    "章节分页=1\r\n"
    "分页模式=0\r\n"
    "分页网址=_2\r\n"
    "修整模式=3\r\n"
    "删前端行数=0\r\n"
    "删后端行数=0\r\n"
    "清除表达式1=^.*本章未完.*\\n?\r\n"
    "清除表达式2=\r\n"
    "清除正则=1\r\n"
    "目录页编码=GBK\r\n"
    "章节页编码=同目录页\r\n"
    "\r\n"
    "[TITLES] 本段信息为章节标题部分\r\n"
    "\r\n"
    "第1章 雨夜\r\n"
    "第2章 旧剑\r\n"
    "第3章 远行\r\n"
    "\r\n"
    "[HYPERLINKS] 本段信息为章节的链接部分\r\n"
    "\r\n"
    "http://127.0.0.1/gbk/1.html\r\n"
    "http://127.0.0.1/gbk/2.html\r\n"
    "http://127.0.0.1/gbk/3.html";

TEST(ListExportTest, TextExportReadBackByteForByte) {
    test::TempDir dir;
    const fs::path file = dir.path() / "剑影江湖.txt";
    ASSERT_TRUE(exportToText(file, threeChapters(), chapterRules(), "UTF-8").ok());
    EXPECT_EQ(test::readBytes(file), kExpectedText);
}

TEST(ListExportTest, TextExportInTheSettingsEncoding) {
    test::TempDir dir;
    const fs::path file = dir.path() / "list.txt";
    ASSERT_TRUE(exportToText(file, threeChapters(), chapterRules(), "GBK").ok());
    auto expected = encodeText(kExpectedText, "GBK");
    ASSERT_TRUE(expected.ok());
    EXPECT_EQ(test::readBytes(file), *expected);
    EXPECT_EQ(test::readBytes(file).find("第"), std::string::npos);
}

TEST(ListExportTest, TextExportFailuresSayWhyAndKeepTheOldFile) {
    test::TempDir dir;
    const fs::path file = dir.path() / "list.txt";
    test::writeBytes(file, "old");
    ChapterList list = threeChapters();
    list.mutableRows()[1].name = "第2章 \u00a0旧剑";  // GBK has no U+00A0
    Status status = exportToText(file, list, chapterRules(), "GBK");
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().find("GBK"), std::string::npos) << status.error();
    EXPECT_EQ(test::readBytes(file), "old");

    test::writeBytes(dir.path() / "plain", "a file, not a folder");
    status = exportToText(dir.path() / "plain" / "list.txt", threeChapters(), chapterRules(), "UTF-8");
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().find("plain"), std::string::npos) << status.error();
}

// Debian's interpreter, where python3-openpyxl installs; another python3 earlier on PATH may lack it.
std::string python() {
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// Runs python3 with openpyxl on the workbook; the printed lines, or nullopt when it cannot run.
std::optional<std::string> readWorkbook(const fs::path& file) {
    const std::string script =
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "print('|'.join(wb.sheetnames))\n"
        "for ws in wb.worksheets:\n"
        "    print(ws.title, ws.max_row, ws.max_column, int(ws.column_dimensions['A'].width),"
        " int(ws.column_dimensions['B'].width))\n"
        "    for row in ws.iter_rows(values_only=True):\n"
        "        print('\\t'.join(type(v).__name__ + ':' + ('' if v is None else str(v)) for v in row))\n";
    test::TempDir dir;
    const fs::path scriptFile = dir.path() / "read.py";
    test::writeBytes(scriptFile, script);
    const std::string command =
        python() + " '" + scriptFile.string() + "' '" + file.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return std::nullopt;
    }
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        out.append(buffer, n);
    }
    if (pclose(pipe.release()) != 0) {
        return std::nullopt;
    }
    return out;
}

bool openpyxlAvailable() {
    return std::system((python() + " -c 'import openpyxl' >/dev/null 2>&1").c_str()) == 0;
}

TEST(ListExportTest, WorkbookReadBackWithARealReader) {
    if (!openpyxlAvailable()) {
        GTEST_SKIP() << "python3-openpyxl is not installed";
    }
    test::TempDir dir;
    const fs::path file = dir.path() / "剑影江湖.xlsx";
    test::writeBytes(file, "old");
    ASSERT_TRUE(exportToExcel(file, threeChapters(), chapterRules()).ok());
    auto text = readWorkbook(file);
    ASSERT_TRUE(text.has_value());
    const std::string expected =
        "章节信息表|章节页规则设定\n"
        "章节信息表 4 2 60 80\n"
        "str:章节名称\tstr:章节链接\n"
        "str:第1章 雨夜\tstr:http://127.0.0.1/gbk/1.html\n"
        "str:第2章 旧剑\tstr:http://127.0.0.1/gbk/2.html\n"
        "str:第3章 远行\tstr:http://127.0.0.1/gbk/3.html\n"
        "章节页规则设定 16 2 20 15\n"
        "str:规则名称\tstr:规则设定\n"
        "str:内容模式\tint:2\n"
        "str:内容标签名关键字\tNoneType:\n"
        "str:内容属性名\tstr:class\n"
        "str:内容属性值\tstr:showtxt\n"
        "str:章节分页\tint:1\n"
        "str:分页模式\tint:0\n"
        "str:分页网址\tstr:_2\n"
        "str:修整模式\tint:3\n"
        "str:删前端行数\tint:0\n"
        "str:删后端行数\tint:0\n"
        "str:清除表达式1\tstr:^.*本章未完.*\\n?\n"
        "str:清除表达式2\tNoneType:\n"
        "str:清除正则\tint:1\n"
        "str:目录页编码\tstr:GBK\n"
        "str:章节页编码\tstr:同目录页\n";
    EXPECT_EQ(*text, expected);
    // Nothing but the workbook is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ListExportTest, WorkbookIntoAFolderThatCannotBeWrittenFails) {
    test::TempDir dir;
    test::writeBytes(dir.path() / "plain", "a file, not a folder");
    Status status = exportToExcel(dir.path() / "plain" / "list.xlsx", threeChapters(), chapterRules());
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().find("list.xlsx"), std::string::npos) << status.error();
}

TEST(ListExportTest, TitlesWithCharactersXmlCannotHoldAndOverlongTitlesStillMakeAWorkbook) {
    if (!openpyxlAvailable()) {
        GTEST_SKIP() << "python3-openpyxl is not installed";
    }
    std::string longTitle = "第3章 ";
    for (int i = 0; i < 40000; ++i) {
        longTitle += "长";
    }
    const ChapterList list(std::vector<ChapterItem>{
        {"第1章 \xEF\xBF\xBE雨夜\xEF\xB7\x90", "http://127.0.0.1/1.html"},  // U+FFFE, U+FDD0
        {"第2章 \x01旧剑\x1F", "http://127.0.0.1/2.html\x0B"},
        {longTitle, "http://127.0.0.1/3.html"},
        {"第4章 \xF0\x9F\x93\x96" + std::string(32766, 'x'),
         "http://127.0.0.1/4.html"},  // an astral character counts two
    });
    test::TempDir dir;
    const fs::path file = dir.path() / "list.xlsx";
    std::size_t cut = 0;
    ASSERT_TRUE(exportToExcel(file, list, chapterRules(), &cut).ok());
    EXPECT_EQ(cut, 2u);
    auto text = readWorkbook(file);
    ASSERT_TRUE(text.has_value()) << "the workbook does not open";
    EXPECT_NE(text->find("str:第1章 雨夜\tstr:http://127.0.0.1/1.html\n"), std::string::npos);
    EXPECT_NE(text->find("str:第2章 旧剑\tstr:http://127.0.0.1/2.html\n"), std::string::npos);
    // Cut at the cell's 32,767 characters, never left empty.
    std::string shortened = "第3章 ";
    for (int i = 4; i < 32767; ++i) {
        shortened += "长";
    }
    EXPECT_NE(text->find("str:" + shortened + "\tstr:http://127.0.0.1/3.html\n"), std::string::npos);
    EXPECT_NE(text->find("str:第4章 \xF0\x9F\x93\x96" + std::string(32761, 'x') +
                         "\tstr:http://127.0.0.1/4.html\n"),
              std::string::npos);
}

}  // namespace
}  // namespace tomewick

#include "tasks/epub_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/file_utils.h"
#include "engine/xml_text.h"
#include "storage/rule_set.h"
#include "storage/task_store.h"
#include "support/sample_task.h"
#include "support/temp_dir.h"
#include "tasks/final_output.h"
#include "tasks/zip_writer.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

struct EpubBook {
    TempDir dir;
    fs::path save = dir.path() / "folder with blanks";
    fs::path templates = dir.path() / "template";
    std::vector<fs::path> files;

    EpubBook(int n, const std::string& code = "UTF-8") {
        fs::create_directories(save);
        fs::create_directories(templates);
        fs::copy_file(sourceDir() / "template" / "chapter.html", templates / "chapter.html");
        fs::copy_file(sourceDir() / "template" / "stylesheet.css", templates / "stylesheet.css");
        for (int i = 1; i <= n; ++i) {
            std::string index = (n >= 10 && i < 10) ? "0" + std::to_string(i) : std::to_string(i);
            files.push_back(save / (index + " 第" + std::to_string(i) + "章 开始.txt"));
            EXPECT_TRUE(saveTextFile(files.back(), "\n第一行\n\n第三行", code));
        }
    }
    std::map<std::string, ZipEntry> write(const std::string& name, const std::string& code = "UTF-8",
                                          std::vector<std::string>* order = nullptr) {
        ePublication book(name, save / "book.epub", "w", code, files, templates, "task-1");
        auto s = book.cradte_ePubBook();
        EXPECT_TRUE(s.ok()) << s.error();
        auto entries = readZipArchive(save / "book.epub");
        EXPECT_TRUE(entries.ok());
        std::map<std::string, ZipEntry> byName;
        for (auto& e : *entries) {
            if (order) {
                order->push_back(e.name);
            }
            byName[e.name] = e;
        }
        return byName;
    }
};

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) {
        ++n;
    }
    return n;
}

TEST(EpubWriter, TenChaptersHaveEntriesIdsAndPlayOrderInOrder) {
    EpubBook b(10);
    std::vector<std::string> order;
    auto entries = b.write("书", "UTF-8", &order);
    ASSERT_GE(order.size(), 15u);
    EXPECT_EQ(order[0], "mimetype");
    EXPECT_TRUE(entries["mimetype"].stored);
    EXPECT_EQ(entries["mimetype"].data, "application/epub+zip");
    EXPECT_EQ(entries["mimetype"].data.size(), 20u);
    EXPECT_EQ(order[1], "META-INF/container.xml");
    EXPECT_EQ(order[2], "OEBPS/content.opf");
    EXPECT_EQ(order[3], "OEBPS/toc.ncx");
    EXPECT_EQ(order[4], "OEBPS/styles/stylesheet.css");
    EXPECT_EQ(order[5], "OEBPS/text/01.html");
    EXPECT_EQ(order[14], "OEBPS/text/10.html");
    const std::string& opf = entries["OEBPS/content.opf"].data;
    EXPECT_NE(opf.find("href=\"text/01.html\""), std::string::npos);
    EXPECT_NE(opf.find("media-type=\"application/x-dtbncx+xml\""), std::string::npos);
    EXPECT_NE(opf.find("href=\"styles/stylesheet.css\""), std::string::npos);
    EXPECT_EQ(count(opf, "<itemref "), 10);
    const std::string& ncx = entries["OEBPS/toc.ncx"].data;
    EXPECT_NE(ncx.find("playOrder=\"1\""), std::string::npos);
    EXPECT_NE(ncx.find("playOrder=\"10\""), std::string::npos);
    EXPECT_NE(ncx.find("<text>第5章 开始</text>"), std::string::npos);
    EXPECT_NE(entries["META-INF/container.xml"].data.find("full-path=\"OEBPS/content.opf\""),
              std::string::npos);
}

// Readers find the format in the first bytes: a stored "mimetype" entry with no extra field. The rest
// is deflated.
TEST(EpubWriter, MimetypeOpensTheFileStoredAndEverythingElseIsDeflated) {
    EpubBook b(40);
    auto entries = b.write("书");
    ASSERT_EQ(entries.size(), 45u);
    for (const auto& [name, entry] : entries) {
        EXPECT_EQ(entry.stored, name == "mimetype") << name;
    }
    std::ifstream in(b.save / "book.epub", std::ios::binary);
    std::string head(58, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head.substr(0, 4), std::string("PK\x03\x04", 4));
    EXPECT_EQ(head.substr(30), "mimetypeapplication/epub+zip");
}

TEST(EpubWriter, TitlesAndTextAreEscapedAndForbiddenCharactersDropped) {
    EpubBook b(1);
    ASSERT_TRUE(saveTextFile(b.files[0], "\nA & B < C > D\x01!", "UTF-8"));
    auto entries = b.write("甲&乙<丙>");
    const std::string& opf = entries["OEBPS/content.opf"].data;
    EXPECT_NE(opf.find("<dc:title>甲&amp;乙&lt;丙&gt;</dc:title>"), std::string::npos);
    EXPECT_NE(entries["OEBPS/toc.ncx"].data.find("<text>甲&amp;乙&lt;丙&gt;</text>"), std::string::npos);
    const std::string& html = entries["OEBPS/text/1.html"].data;
    EXPECT_NE(html.find("<p>A &amp; B &lt; C &gt; D!</p>"), std::string::npos);
    EXPECT_EQ(html.find('\x01'), std::string::npos);
}

// Whatever bytes come in, what goes into a document is well-formed UTF-8 character data.
TEST(EpubWriter, EscapedTextIsAlwaysWellFormedUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"甲&乙", "甲&amp;乙"},
        {"a\xFF"
         "b",
         "a\uFFFDb"},                    // a byte that starts no character
        {"a\xE4\xB8", "a\uFFFD\uFFFD"},  // a character cut short
        {"\xC1\x81\xC0\xBC", "A&lt;"},   // overlong forms of "A" and "<"
        {"x\xED\xA0\x80y", "xy"},        // a surrogate
        {"\xEF\xBF\xBD\xF0\x9F\x93\x96", "\uFFFD\U0001F4D6"},
        // Characters XML forbids and non-characters (a page's &#xFFFE; or &#xFDD0;) are left out.
        {"a\x01\x1F\tb", "a\tb"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF第1章", "第1章"},    // U+FFFE U+FFFF
        {"\xEF\xB7\x90\xEF\xB7\xAF甲", "甲"},          // U+FDD0 U+FDEF
        {"\xF0\x9F\xBF\xBE\xF4\x8F\xBF\xBF乙", "乙"},  // U+1FFFE U+10FFFF
    };
    for (const auto& [in, expected] : cases) {
        EXPECT_EQ(xmlEscape(in), expected) << in;
    }
}

TEST(EpubWriter, EmptyLineGivesEmptyParagraphAndBookIsUtf8FromGbkFiles) {
    EpubBook b(2, "GBK");
    auto entries = b.write("书", "GBK");
    const std::string& html = entries["OEBPS/text/1.html"].data;
    EXPECT_NE(html.find("<p></p>\n<p>第一行</p>\n<p></p>\n<p>第三行</p>"), std::string::npos);
    EXPECT_NE(html.find("encoding=\"UTF-8\""), std::string::npos);
    EXPECT_NE(html.find("<title>第1章 开始</title>"), std::string::npos);
}

TEST(EpubWriter, MissingStylesheetLeavesNoEntryNoManifestItemNoLink) {
    EpubBook b(2);
    fs::remove(b.templates / "stylesheet.css");
    auto entries = b.write("书");
    EXPECT_EQ(entries.count("OEBPS/styles/stylesheet.css"), 0u);
    EXPECT_EQ(entries["OEBPS/content.opf"].data.find("stylesheet.css"), std::string::npos);
    EXPECT_EQ(entries["OEBPS/text/1.html"].data.find("stylesheet.css"), std::string::npos);
}

TEST(EpubWriter, IdentifierStaysTheSameForTheSameTask) {
    EXPECT_EQ(ePublication::bookIdentifier("a#1"), ePublication::bookIdentifier("a#1"));
    EXPECT_NE(ePublication::bookIdentifier("a#1"), ePublication::bookIdentifier("a#2"));
    EXPECT_EQ(ePublication::bookIdentifier("x").size(), 9u + 36u);
    EXPECT_EQ(ePublication::getTitle("/a b/c d/005 第5章 开始.txt"), "第5章 开始");
}

TEST(EpubWriter, EpubcheckAcceptsTheBook) {
    if (!fs::exists("/usr/bin/epubcheck")) {
        GTEST_SKIP() << "epubcheck not installed";
    }
    EpubBook b(12);
    ASSERT_TRUE(saveTextFile(b.files[3], "\n<script>&amp;\n\x1F", "UTF-8"));
    b.write("书 & <名>");
    // The program is a jar; run it through java so no binfmt handler is needed.
    const std::string cmd = "java -jar /usr/bin/epubcheck -q '" + (b.save / "book.epub").string() + "' > '" +
                            (b.dir.path() / "check.txt").string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << readBytes(b.dir.path() / "check.txt");
}

}  // namespace
}  // namespace tomewick::test

namespace tomewick::test {
namespace {

std::string shellQuoted(const fs::path& path) {
    std::string out = "'";
    for (char ch : path.string()) {
        out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    return out + "'";
}

// Books written through the task's output step, with names that are hard on XML and file names.
TEST(EpubWriter, EpubcheckAcceptsBooksWithAwkwardNames) {
    if (!fs::exists("/usr/bin/epubcheck")) {
        GTEST_SKIP() << "epubcheck not installed";
    }
    std::string longName;
    for (int i = 0; i < 120; ++i) {
        longName += "长";
    }
    struct Case {
        std::string book, chapter, text;
    };
    const Case cases[] = {
        {"他说\"走\"'吧'", "第1章 \"引号\" 'single'", "\n\"quoted\" & 'x'"},
        {std::string("控\x01制\x1F符\x7F"), std::string("章\x02节\x0B"), std::string("\n行\x0C一\x1B")},
        {longName, longName, "\n" + longName},
        {"\x01\x02", "\x03", "\n正文正文正文"},
        {"   ", " ", "\n正文正文正文"},
        {"A&B<C>D]]>", "<a>&amp;]]>", "\n]]> <![CDATA[ x"},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        ProgramFolder folder = programFolderAt(tmp.path());
        fs::create_directories(folder.templateDir());
        fs::copy_file(sourceDir() / "template" / "chapter.html", folder.templateDir() / "chapter.html");
        fs::copy_file(sourceDir() / "template" / "stylesheet.css", folder.templateDir() / "stylesheet.css");
        SampleTask task;
        task.name = c.book;
        task.url = "http://127.0.0.1:1/";
        task.chapters = 2;
        task.chapterNames = {c.chapter, "第二章"};
        task.saveModel = SAVE_EPUB_KEEP;
        task.rules = makeRuleList(RuleSet{}, "UTF-8", "UTF-8");
        auto id = storeSampleTask(folder, task);
        ASSERT_TRUE(id.ok()) << id.error();
        const auto save = loadTask(folder, *id)->save;
        auto chapters = loadChapters(folder, *id);
        ASSERT_TRUE(chapters.ok());
        for (const auto& ch : *chapters) {
            ASSERT_TRUE(saveTextFile(fs::path(save) / ch.filename, c.text, "UTF-8"));
        }
        auto out = outputTaskFile(folder, *id);
        ASSERT_TRUE(out.ok()) << out.error();
        const fs::path report = tmp.path() / "check.txt";
        const std::string cmd = "java -jar /usr/bin/epubcheck -q " + shellQuoted(out->path) + " > " +
                                shellQuoted(report) + " 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << c.book << "\n" << readBytes(report);
    }
}

}  // namespace
}  // namespace tomewick::test

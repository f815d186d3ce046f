#include "tasks/epub_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/file_utils.h"
#include "engine/xml_text.h"
#include "storage/rule_set.h"
#include "storage/settings.h"
#include "storage/task_store.h"
#include "support/epubcheck.h"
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
            EXPECT_TRUE(writeTextFile(files.back(), "\n第一行\n\n第三行", code).ok());
        }
    }
    int version = 3;
    // The archive entry of the chapter document with this id.
    std::string chapter(const std::string& id) const {
        return "OEBPS/text/" + id + (version == 3 ? ".xhtml" : ".html");
    }
    std::map<std::string, ZipEntry> write(const std::string& name, const std::string& code = "UTF-8",
                                          std::vector<std::string>* order = nullptr) {
        ePublication book(name, save / "book.epub", "w", code, files, templates, "task-1");
        book.setVersion(version);
        book.setModified("2026-12-29T12:00:00Z");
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
    EXPECT_EQ(order[5], b.chapter("01"));
    EXPECT_EQ(order[14], b.chapter("10"));
    const std::string& opf = entries["OEBPS/content.opf"].data;
    EXPECT_NE(opf.find("href=\"text/01.xhtml\""), std::string::npos);
    EXPECT_NE(opf.find("media-type=\"application/x-dtbncx+xml\""), std::string::npos);
    EXPECT_NE(opf.find("href=\"styles/stylesheet.css\""), std::string::npos);
    EXPECT_EQ(count(opf, "<itemref idref=\"c"), 10);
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
    ASSERT_EQ(entries.size(), 47u);  // with the navigation document and the cover page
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
    ASSERT_TRUE(writeTextFile(b.files[0], "\nA & B < C > D\x01!", "UTF-8").ok());
    auto entries = b.write("甲&乙<丙>");
    const std::string& opf = entries["OEBPS/content.opf"].data;
    EXPECT_NE(opf.find("<dc:title>甲&amp;乙&lt;丙&gt;</dc:title>"), std::string::npos);
    EXPECT_NE(entries["OEBPS/toc.ncx"].data.find("<text>甲&amp;乙&lt;丙&gt;</text>"), std::string::npos);
    const std::string& html = entries[b.chapter("1")].data;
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
    const std::string& html = entries[b.chapter("1")].data;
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
    EXPECT_EQ(entries[b.chapter("1")].data.find("stylesheet.css"), std::string::npos);
}

TEST(EpubWriter, IdentifierStaysTheSameForTheSameTask) {
    EXPECT_EQ(ePublication::bookIdentifier("a#1"), ePublication::bookIdentifier("a#1"));
    EXPECT_NE(ePublication::bookIdentifier("a#1"), ePublication::bookIdentifier("a#2"));
    EXPECT_EQ(ePublication::bookIdentifier("x").size(), 9u + 36u);
    EXPECT_EQ(ePublication::getTitle("/a b/c d/005 第5章 开始.txt"), "第5章 开始");
}

TEST(EpubWriter, EpubcheckAcceptsTheBookWithoutAWarningInEitherVersion) {
    if (!epubcheckInstalled()) {
        GTEST_SKIP() << "epubcheck not installed";
    }
    for (int version : {3, 2}) {
        EpubBook b(12);
        b.version = version;
        ASSERT_TRUE(writeTextFile(b.files[3], "\n<script>&amp;\n\x1F", "UTF-8").ok());
        b.write("书 & <名>");
        EXPECT_EQ(epubcheckProblems(b.save / "book.epub"), "") << "EPUB " << version;
    }
}

TEST(EpubWriter, Epub3HasANavigationDocumentThatOpensTheBookAndTheNcxForOlderReaders) {
    EpubBook b(3);
    std::vector<std::string> order;
    auto entries = b.write("书&名", "UTF-8", &order);
    EXPECT_EQ(order.back(), "OEBPS/nav.xhtml");
    const std::string& opf = entries["OEBPS/content.opf"].data;
    EXPECT_NE(opf.find("version=\"3.0\""), std::string::npos);
    EXPECT_NE(opf.find("<meta property=\"dcterms:modified\">2026-12-29T12:00:00Z</meta>"), std::string::npos);
    EXPECT_NE(opf.find("properties=\"nav\""), std::string::npos);
    EXPECT_NE(
        opf.find("<spine toc=\"ncx\">\n    <itemref idref=\"titlepage\"/>\n    <itemref idref=\"nav\"/>\n    "
                 "<itemref idref=\"c1\"/>"),
        std::string::npos);
    EXPECT_NE(opf.find("<dc:identifier id=\"BookId\">urn:uuid:"), std::string::npos);
    const std::string& nav = entries["OEBPS/nav.xhtml"].data;
    EXPECT_NE(nav.find("<nav epub:type=\"toc\" id=\"toc\">\n<h1>书&amp;名</h1>"), std::string::npos);
    EXPECT_NE(nav.find("<li><a href=\"text/2.xhtml\">第2章 开始</a></li>"), std::string::npos);
    EXPECT_EQ(entries.count("OEBPS/toc.ncx"), 1u);
    const std::string& html = entries[b.chapter("1")].data;
    EXPECT_NE(html.find("<!DOCTYPE html>"), std::string::npos);
    EXPECT_EQ(html.find("http-equiv"), std::string::npos);
    EXPECT_EQ(html.find("XHTML 1.1"), std::string::npos);

    b.version = 2;
    entries = b.write("书");
    EXPECT_NE(entries["OEBPS/content.opf"].data.find("version=\"2.0\""), std::string::npos);
    EXPECT_EQ(entries.count("OEBPS/nav.xhtml"), 0u);
    EXPECT_NE(entries[b.chapter("1")].data.find("XHTML 1.1"), std::string::npos);  // the template as it is
}

// A template of the user's without the title marker in its body still gets the title on each page.
TEST(EpubWriter, EveryChapterPageStartsWithItsTitleWhateverTheTemplateHolds) {
    for (int version : {3, 2}) {
        EpubBook b(2);
        b.version = version;
        {
            std::ofstream out(b.templates / "chapter.html", std::ios::binary | std::ios::trunc);
            out << "<?xml version=\"1.0\" encoding=\"[!code]\"?>\n<html "
                   "xmlns=\"http://www.w3.org/1999/xhtml\">\n"
                   "<head><title>[!chapter]</title></head>\n<body "
                   "class=\"x\">\n[!content]\n</body>\n</html>\n";
        }
        auto entries = b.write("书");
        const std::string& html = entries[b.chapter("2")].data;
        EXPECT_NE(html.find("<body class=\"x\">\n<h2>第2章 开始</h2>\n<p>"), std::string::npos) << html;
        if (version == 3 && epubcheckInstalled()) {
            EXPECT_EQ(epubcheckProblems(b.save / "book.epub"), "");
        }
    }
}

// The language comes from the text itself when no conversion names it.
TEST(EpubWriter, LanguageFollowsTheScriptOfTheText) {
    const std::pair<std::string, std::string> cases[] = {
        {"\n他们说这个世界很大，历史与传说交织，众人为了梦想而奋斗。", "zh-CN"},
        {"\n他們說這個世界很大，歷史與傳說交織，眾人為了夢想而奮鬥。", "zh-TW"},
        {"\nPlain English text only.", "zh-CN"},
    };
    for (const auto& [text, language] : cases) {
        EpubBook b(1);
        ASSERT_TRUE(writeTextFile(b.files[0], text, "UTF-8").ok());
        auto entries = b.write("书");
        EXPECT_NE(entries["OEBPS/content.opf"].data.find("<dc:language>" + language + "</dc:language>"),
                  std::string::npos)
            << text;
        EXPECT_NE(entries["OEBPS/nav.xhtml"].data.find("xml:lang=\"" + language + "\""), std::string::npos);
        EXPECT_NE(entries[b.chapter("1")].data.find("xml:lang=\"" + language + "\""), std::string::npos);
    }
}

}  // namespace
}  // namespace tomewick::test

namespace tomewick::test {
namespace {

// Books written through the task's output step, with names that are hard on XML and file names.
TEST(EpubWriter, EpubcheckAcceptsBooksWithAwkwardNames) {
    if (!epubcheckInstalled()) {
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
            ASSERT_TRUE(writeTextFile(fs::path(save) / ch.filename, c.text, "UTF-8").ok());
        }
        auto out = outputTaskFile(folder, *id);
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_EQ(epubcheckProblems(out->path), "") << c.book;
    }
}

// The settings choose the EPUB 2 book for readers that need it; a task's output follows them.
TEST(EpubWriter, TheSettingKeepsTheEpub2BookForOlderReaders) {
    for (int version : {2, 3}) {
        TempDir tmp;
        ProgramFolder folder = programFolderAt(tmp.path());
        Settings settings = loadSettings(folder);
        settings.EpubVersion = version;
        ASSERT_TRUE(saveSettings(folder, settings));
        SampleTask task;
        task.name = "书";
        task.url = "http://127.0.0.1:1/";
        task.chapters = 2;
        task.saveModel = SAVE_EPUB_KEEP;
        task.rules = makeRuleList(RuleSet{}, "UTF-8", "UTF-8");
        auto id = storeSampleTask(folder, task);
        ASSERT_TRUE(id.ok()) << id.error();
        const auto save = loadTask(folder, *id)->save;
        auto chapters = loadChapters(folder, *id);
        ASSERT_TRUE(chapters.ok());
        for (const auto& ch : *chapters) {
            ASSERT_TRUE(writeTextFile(fs::path(save) / ch.filename, "\n正文", "UTF-8").ok());
        }
        auto out = outputTaskFile(folder, *id);
        ASSERT_TRUE(out.ok()) << out.error();
        auto entries = readZipArchive(out->path);
        ASSERT_TRUE(entries.ok());
        std::string opf;
        bool nav = false;
        for (const auto& e : *entries) {
            opf += e.name == "OEBPS/content.opf" ? e.data : "";
            nav = nav || e.name == "OEBPS/nav.xhtml";
        }
        EXPECT_NE(opf.find(version == 2 ? "version=\"2.0\"" : "version=\"3.0\""), std::string::npos);
        EXPECT_EQ(nav, version == 3);
    }
}

}  // namespace
}  // namespace tomewick::test

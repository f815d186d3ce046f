// tomewick-cli run as a program: its standard output, standard error and exit code.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/encoding.h"
#include "storage/site_store.h"
#include "support/cli_run.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

using test::CliRun;
using test::runCli;

int lineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class CliSite : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = m_server.server();
        s.Get("/book/12/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<html><body><div id=\"info\"><h1> 测试之书 </h1></div><ul id=\"list\">"
                "<li><a href=\"1.html\">第一章 开端</a></li><li><a href=\"/book/12/2.html\">第二章\n "
                "风起</a></li>"
                "</ul></body></html>",
                "text/html; charset=utf-8");
        });
        s.Get("/book/tab/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<h2>书\n名</h2><ul><li><a href=\"1.html\">第一章\t开端</a></li><li><a "
                "href=\"2.html\">第二章&#9;风起</a></li></ul>",
                "text/html; charset=utf-8");
        });
        s.Get("/book/12_2/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<ul><li><a href=\"3.html\">第三章 终局</a></li></ul>", "text/html");
        });
        s.Get("/book/12_3/", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        auto gbk = encodeText(
            "<html><head><meta charset=\"gbk\"></head><body><div "
            "id=\"content\">&nbsp;&nbsp;第一行国标码正文。<br/>"
            "广告：请访问本站<br/>第二行国标码正文，内容足够长以便检测。</div></body></html>",
            "GBK");
        m_gbk = gbk.value();
        s.Get("/book/12/1.html", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_gbk, "text/html");
        });
        s.Get("/book/12/empty.html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body><p>无正文</p></body></html>", "text/html");
        });
        m_server.start();
    }
    test::HttpServer m_server;
    std::string m_gbk;
};

TEST_F(CliSite, TocJsonHoldsBookPagesAndAbsoluteLinks) {
    CliRun run = runCli({"toc", m_server.url("/book/12/"), "--rule", "DirModel=0", "--rule", "DirTagName=li",
                         "--rule=DirPage=0", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["book"], "测试之书");
    EXPECT_EQ(json["code"], "UTF-8");
    ASSERT_EQ(json["pages"].size(), 2u);
    EXPECT_EQ(json["pages"][0]["page"], m_server.url("/book/12/"));
    EXPECT_EQ(json["pages"][1]["page"], m_server.url("/book/12_2/"));
    const auto& first = json["pages"][0]["chapters"];
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]["name"], "第一章 开端");
    EXPECT_EQ(first[0]["url"], m_server.url("/book/12/1.html"));
    EXPECT_EQ(first[1]["name"], "第二章 风起");
    // Page 2's link is resolved against page 1.
    EXPECT_EQ(json["pages"][1]["chapters"][0]["url"], m_server.url("/book/12/3.html"));
}

TEST_F(CliSite, TocPlainTextIsBookThenNameTabUrl) {
    // --program-dir is global: before or after the subcommand.
    CliRun run = runCli({"--program-dir", "/nonexistent", "toc", m_server.url("/book/12/"), "--rule",
                         "DirModel=0", "--program-dir=/elsewhere", "--rule", "DirTagName=li"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "测试之书\n第一章 开端\t" + m_server.url("/book/12/1.html") + "\n第二章 风起\t" +
                           m_server.url("/book/12/2.html") + "\n");
}

TEST_F(CliSite, LineBreakOrTabInsideANameKeepsOneLineAndTwoFields) {
    CliRun run =
        runCli({"toc", m_server.url("/book/tab/"), "--rule", "DirModel=0", "--rule", "DirTagName=li"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "书名\n第一章 开端\t" + m_server.url("/book/tab/1.html") + "\n第二章 风起\t" +
                           m_server.url("/book/tab/2.html") + "\n");
}

TEST_F(CliSite, ChapterComesOutAsUtf8WhateverThePageEncoding) {
    CliRun run = runCli({"chapter", m_server.url("/book/12/1.html"), "--rule", "ContentAttrName=id", "--rule",
                         "ContentTagName=div", "--rule", "ContentAttrValue=content", "--rule", "TrimModel=3",
                         "--rule", "CleanAd1=^广告.*$", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["code"], "GB18030");
    ASSERT_EQ(json["pages"].size(), 1u);
    EXPECT_EQ(json["pages"][0]["url"], m_server.url("/book/12/1.html"));
    EXPECT_EQ(json["pages"][0]["text"], "第一行国标码正文。\n\n第二行国标码正文，内容足够长以便检测。");
    EXPECT_TRUE(json["failed"].empty());

    // The encoding as told, and plain text.
    run = runCli({"chapter", m_server.url("/book/12/1.html"), "--code", "gbk", "--rule", "ContentTagName=div",
                  "--rule", "ContentAttrName=id", "--rule", "ContentAttrValue=content", "--rule",
                  "TrimModel=1"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "\u00A0\u00A0第一行国标码正文。\n广告：请访问本站\n第二行国标码正文，内容足够长以便检测。\n");
}

TEST_F(CliSite, NothingFetchedOrExtractedExitsOneWithOneLineReason) {
    std::string dead;
    {
        test::HttpServer closed;
        closed.start();
        dead = closed.url("/book/1/");
    }
    const std::vector<std::vector<std::string>> cases = {
        {"toc", dead, "--try", "0", "--rule", "DirModel=0", "--rule", "DirTagName=li"},
        {"toc", m_server.url("/book/12/"), "--rule", "DirModel=0", "--rule", "DirTagName=dd"},
        {"chapter", dead + "1.html", "--try", "0"},
        {"chapter", m_server.url("/book/12/empty.html"), "--rule", "ContentModel=0", "--rule",
         "ContentTagName=div"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[1]);
        CliRun run = runCli(args);
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.out.empty()) << run.out;
        ASSERT_FALSE(run.err.empty());
        // The reason is the last line; fetch diagnostics may come before it, never on stdout.
        EXPECT_EQ(run.err.back(), '\n');
    }
}

TEST(Cli, UsageErrorsExitTwoAndNameTheCulprit) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"toc", "http://127.0.0.1:1/", "--rule", "NoSuchKey=1"}, "NoSuchKey"},
        {{"toc", "http://127.0.0.1:1/", "--rule", "DirModel=abc"}, "DirModel"},
        {{"chapter", "http://127.0.0.1:1/", "--rule", "DelAhead"}, "DelAhead"},
        {{"toc", "http://127.0.0.1:1/", "--code", "KLINGON"}, "KLINGON"},
        {{"toc", "http://127.0.0.1:1/", "--bogus"}, "--bogus"},
        {{"toc"}, "网址"},
        {{"toc", "http://127.0.0.1:1/a", "http://127.0.0.1:1/b"}, "网址"},
        {{"frobnicate"}, "frobnicate"},
        {{"toc", "http://127.0.0.1:1/", "--program-dir"}, "--program-dir"},
        {{"--program-dir", "/etc/passwd", "list"}, "不是文件夹：/etc/passwd"},
        {{}, "用法"},
        {{"toc", "http://127.0.0.1:1/", "--try", "2147483647"}, "--try"},
        {{"toc", "http://127.0.0.1:1/", "--try", "-1"}, "--try"},
        {{"chapter", "http://127.0.0.1:1/", "--timeout", "0"}, "--timeout"},
        {{"chapter", "http://127.0.0.1:1/", "--timeout=2147483647"}, "--timeout"},
        // Whole numbers outside what the key can take.
        {{"toc", "http://127.0.0.1:1/", "--rule", "DirModel=6"}, "DirModel"},
        {{"toc", "http://127.0.0.1:1/", "--rule", "DirRegular=2"}, "DirRegular"},
        {{"toc", "http://127.0.0.1:1/", "--rule", "DirPage=-1"}, "DirPage"},
        {{"toc", "http://127.0.0.1:1/", "--rule", "DirPageModel=2"}, "DirPageModel"},
        {{"chapter", "http://127.0.0.1:1/", "--rule", "ContentModel=4"}, "ContentModel"},
        {{"chapter", "http://127.0.0.1:1/", "--rule", "ContentPage=0"}, "ContentPage"},
        {{"chapter", "http://127.0.0.1:1/", "--rule", "PageModel=-1"}, "PageModel"},
        {{"chapter", "http://127.0.0.1:1/", "--rule", "TrimModel=7"}, "TrimModel"},
        {{"chapter", "http://127.0.0.1:1/", "--rule", "DelAhead=-1"}, "DelAhead"},
        {{"chapter", "http://127.0.0.1:1/", "--rule", "DelBehind=21"}, "DelBehind"},
        {{"chapter", "http://127.0.0.1:1/", "--rule", "AdRegular=-1"}, "AdRegular"},
    };
    for (const auto& [args, culprit] : cases) {
        SCOPED_TRACE(culprit);
        CliRun run = runCli(args);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find(culprit), std::string::npos) << run.err;
    }
}

TEST(Cli, ValuesAtTheEndsOfTheirRangesAreAccepted) {
    // The address cannot be reached, so an accepted rule set ends with 1, a refused one with 2.
    const std::vector<std::vector<std::string>> cases = {
        {"toc", "http://127.0.0.1:1/", "--rule", "DirModel=5", "--rule", "DirRegular=1", "--rule",
         "DirPage=0", "--rule", "DirPageModel=1"},
        {"toc", "http://127.0.0.1:1/", "--rule", "DirModel=0", "--rule", "DirPage=40", "--timeout", "3600"},
        {"chapter", "http://127.0.0.1:1/", "--rule", "ContentModel=3", "--rule", "ContentPage=1", "--rule",
         "PageModel=1", "--rule", "TrimModel=6", "--rule", "DelAhead=20", "--rule", "DelBehind=0", "--rule",
         "AdRegular=0"},
        {"chapter", "http://127.0.0.1:1/", "--rule", "ContentModel=0", "--rule", "TrimModel=0", "--rule",
         "DelBehind=20"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[3]);
        std::vector<std::string> withTries = args;
        withTries.insert(withTries.end(), {"--try", "0"});
        CliRun run = runCli(withTries);
        EXPECT_EQ(run.code, 1) << run.err;
    }
}

TEST(Cli, HelpListsEveryRuleKeyWithLabelAndDefault) {
    CliRun run = runCli({"toc", "--help"});
    ASSERT_EQ(run.code, 0);
    for (const std::string key :
         {"DirModel", "BookNameTag", "ContentPage", "PageUrl", "AdRegular", "DirPageUrl"}) {
        EXPECT_NE(run.out.find(key), std::string::npos) << key;
    }
    EXPECT_NE(run.out.find("书籍名标签名"), std::string::npos);
    EXPECT_NE(run.out.find("h2"), std::string::npos);
    EXPECT_GE(lineCount(run.out), 24);
    run = runCli({"--help"});
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("chapter"), std::string::npos);
}

// Real pages, served by this test from where they lie.
class CliRealPages : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = test::realPagesDir();
        if (m_dir.empty() || !std::filesystem::exists(m_dir / "README.md")) {
            GTEST_SKIP() << "real pages not available";
        }
        m_server.server().Get(
            R"(/([\w-]+)/([\w-]+\.html))", [this](const httplib::Request& req, httplib::Response& res) {
                res.set_content(test::readBytes(m_dir / req.matches[1].str() / req.matches[2].str()),
                                "text/html");
            });
        m_server.start();
    }
    std::filesystem::path m_dir;
    test::HttpServer m_server;
};

// The style attribute that marks the text element on that site, written whole.
const std::string kHjwzwTextStyle =
    "ContentAttrValue=font-size: 20px; line-height: 30px; word-wrap: break-word; table-layout: fixed; "
    "word-break: break-all; width: 750px; margin: 0 auto; text-indent: 2em;";

TEST_F(CliRealPages, TocAndChapterOfEachSite) {
    struct Case {
        std::string site;
        std::vector<std::string> tocRules;
        std::size_t chapters;
        std::string book;
        std::vector<std::string> chapterRules;
        std::string begins;
    };
    const std::vector<Case> cases = {
        {"biquge-info",
         {"DirModel=0", "DirTagName=dd"},
         687,
         "我师兄实在太稳健了",
         {"ContentTagName=div", "ContentAttrName=id", "ContentAttrValue=content", "TrimModel=3"},
         "噹——"},
        {"xbiquge",
         {"DirModel=0", "DirTagName=dd"},
         232,
         "神印王座II皓月当空",
         {"ContentTagName=div", "ContentAttrName=id", "ContentAttrValue=content", "TrimModel=3",
          "DelAhead=1"},
         "神圣魔法是光系魔法的升华"},
        {"hjwzw",
         {"DirModel=4", "DirAttrValue=/Book/Read/", "DirRegular=1"},
         33,
         "恐怖修仙世界",
         {"ContentTagName=div", "ContentAttrName=style", kHjwzwTextStyle, "TrimModel=3",
          "CleanAd1=^.*(黃金屋|恐怖修仙世界).*\\n"},
         "周凡勉力眨了一下眼睛"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        std::vector<std::string> args = {"toc", m_server.url("/" + c.site + "/toc.html"), "--json"};
        for (const auto& rule : c.tocRules) {
            args.insert(args.end(), {"--rule", rule});
        }
        CliRun run = runCli(args);
        ASSERT_EQ(run.code, 0) << run.err;
        auto toc = nlohmann::json::parse(run.out);
        EXPECT_EQ(toc["book"], c.book);
        ASSERT_EQ(toc["pages"].size(), 1u);
        EXPECT_EQ(toc["pages"][0]["chapters"].size(), c.chapters);
        EXPECT_EQ(run.out.find("\\ufffd"), std::string::npos);

        args = {"chapter", m_server.url("/" + c.site + "/chapter.html"), "--json"};
        for (const auto& rule : c.chapterRules) {
            args.insert(args.end(), {"--rule", rule});
        }
        run = runCli(args);
        ASSERT_EQ(run.code, 0) << run.err;
        auto chapter = nlohmann::json::parse(run.out);
        const std::string text = chapter["pages"][0]["text"];
        EXPECT_EQ(text.rfind(c.begins, 0), 0u) << text.substr(0, 200);
        EXPECT_EQ(text.find('<'), std::string::npos);
        EXPECT_EQ(text.find("&nbsp;"), std::string::npos);
        EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos);
    }
}

TEST_F(CliRealPages, AntiRobotPageExitsOneWithAReason) {
    CliRun run = runCli({"toc", m_server.url("/biquge-info/challenge.html"), "--rule", "DirModel=0", "--rule",
                         "DirTagName=dd"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find("反爬虫"), std::string::npos) << run.err;
    EXPECT_EQ(lineCount(run.err), 1);
}

// presets export / import between two program folders, with the site manager's messages.
TEST(CliPresets, ExportThenImportTwiceThenRefuseAForeignFile) {
    test::TempDir from("tomewick-cli-from"), to("tomewick-cli-to");
    const ProgramFolder source = programFolderAt(from.path());
    for (const char* host : {"a", "b"}) {
        SiteRow site;
        site.name = std::string("站") + host;
        site.domain = std::string("http://") + host + ".example.com";
        site.url = site.domain + "/1/";
        site.note = "备注\n两行";
        ASSERT_TRUE(insertPresetSite(source, site, {{"DirModel", "0"}}).ok());
    }
    const std::string file = (from.path() / "导出网站.ini").string();
    CliRun exported = runCli({"--program-dir", from.path().string(), "presets", "export", file});
    EXPECT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.out, "已成功将当前列表中的2个预设网站规则导出到“" + file + "”文件中。\n");

    // Only the first rule is present: both presets fail and go to ErrorDatas.ini.
    CliRun imported = runCli({"--program-dir", to.path().string(), "presets", "import", file});
    EXPECT_EQ(imported.code, 1);
    EXPECT_NE(imported.out.find("文件中共有2个预设网站，已成功导入0个。存在错误规则的预设网站有2个"),
              std::string::npos)
        << imported.out;
    EXPECT_NE(imported.out.find("ErrorDatas.ini"), std::string::npos);

    const std::string other = (to.path() / "other.ini").string();
    test::writeBytes(other, "[core]\neditor = vim\n");
    CliRun refused = runCli({"--program-dir", to.path().string(), "presets", "import", other});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.out.empty());
    EXPECT_NE(refused.err.find("未导入任何预设网站"), std::string::npos) << refused.err;

    EXPECT_EQ(runCli({"presets", "import"}).code, 2);
    EXPECT_EQ(runCli({"presets", "merge", file}).code, 2);
    CliRun empty = runCli({"--program-dir", to.path().string(), "presets", "export", other});
    EXPECT_EQ(empty.code, 1);
    EXPECT_NE(empty.err.find("没有可导出的预设网站"), std::string::npos);
}

TEST(CliPresets, WholePresetsImportOnceThenCountAsPresent) {
    test::TempDir to("tomewick-cli-whole");
    const std::string file = (test::sourceDir() / "tests/sites/data/v3_with_bom.ini").string();
    CliRun first = runCli({"--program-dir", to.path().string(), "presets", "import", file});
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out, "文件中共有1个预设网站，已成功导入1个。\n");
    CliRun again = runCli({"--program-dir", to.path().string(), "presets", "import", file});
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out, "文件中共有1个预设网站，已成功导入0个。有1个预设网站已在数据库中！\n");
}

// A preset refused for a value its rule cannot take is a preset not imported: the exit says so.
TEST(CliPresets, APresetWithABadValueFailsTheImport) {
    test::TempDir to("tomewick-cli-bad-value");
    const std::string file = (to.path() / "bad.ini").string();
    test::writeBytes(
        file,
        "[VERSION]\n版本 = V3.1.0\n[http://x.example.com]\n名称 = x\n编码 = GBK\n章节编码 = GBK\n"
        "网址 = http://x.example.com/\n备注 = \n目录模式 = 99\n");
    CliRun imported = runCli({"--program-dir", to.path().string(), "presets", "import", file});
    EXPECT_EQ(imported.code, 1);
    EXPECT_NE(imported.out.find("第9行“目录模式”"), std::string::npos) << imported.out;
}

}  // namespace
}  // namespace tomewick

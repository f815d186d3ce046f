// The engine against pages saved from real novel sites, served by a local server.

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/chapter_capture.h"
#include "engine/directory.h"
#include "engine/regex.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

// Serves /<site>/<file> straight from the saved pages.
class RealPagesServer {
public:
    explicit RealPagesServer(std::filesystem::path dir) : m_dir(std::move(dir)) {
        m_server.server().Get(R"(/([\w-]+)/([\w-]+\.html))", [this](const httplib::Request& req,
                                                                    httplib::Response& res) {
            const std::string bytes = test::readBytes(m_dir / req.matches[1].str() / req.matches[2].str());
            if (bytes.empty()) {
                res.status = 404;
                return;
            }
            res.set_content(bytes, "text/html");
        });
        m_server.start();
    }
    std::string url(const std::string& path) const { return m_server.url(path); }

private:
    std::filesystem::path m_dir;
    test::HttpServer m_server;
};

// What cleaned text must never hold: markup, character references, undecodable bytes.
void expectCleanText(const std::string& text) {
    EXPECT_EQ(text.find('<'), std::string::npos);
    EXPECT_EQ(text.find('>'), std::string::npos);
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << "U+FFFD";
    auto entity = Regex::compile("&(#\\d+|#x[0-9a-fA-F]+|[a-zA-Z]+);");
    ASSERT_TRUE(entity.ok());
    EXPECT_FALSE(entity->search(text));
}

class RealPages : public ::testing::Test {
protected:
    void SetUp() override {
        const auto dir = test::realPagesDir();
        if (dir.empty() || !std::filesystem::exists(dir / "README.md")) {
            GTEST_SKIP() << "real pages not available";
        }
        m_server = std::make_unique<RealPagesServer>(dir);
    }
    std::unique_ptr<RealPagesServer> m_server;
};

struct TocCase {
    std::string path;
    int model;
    std::string tag;
    std::string value;
    int regular;
    std::string book;
    std::size_t count;
    std::string first;
    std::string last;
};

TEST_F(RealPages, TablesOfContentsGiveBookNameAndEveryChapter) {
    const TocCase cases[] = {
        {"/biquge-info/toc.html", 0, "dd", "", 0, "我师兄实在太稳健了", 687, "第一章 小小灵娥",
         "【阅后迟焚】请假一天"},
        // Declares gbk but is UTF-8: detection decides.
        {"/xbiquge/toc.html", 0, "dd", "", 0, "神印王座II皓月当空", 232, "第二百二十章 陷阱，绝境？",
         "第二百二十章 陷阱，绝境？"},
        {"/xbiquge/toc-short.html", 0, "dd", "", 0, "神印王座II皓月当空", 54, "第二百二十章 陷阱，绝境？",
         "第二百二十章 陷阱，绝境？"},
        {"/hjwzw/toc.html", 4, "", "/Book/Read/", 1, "恐怖修仙世界", 33, "第1章 黑暗恐懼", "完本感言"},
    };
    for (const TocCase& c : cases) {
        SCOPED_TRACE(c.path);
        DirectoryResult result =
            getPageChapterHyperlinks(m_server->url(c.path), "自动检测", 1, 0, "_2", c.model, c.tag, "",
                                     c.value, c.regular, nullptr, 5, 0, "h2", "", "");
        ASSERT_EQ(result.pages.size(), 1u) << result.error;
        const PageLinks& links = result.pages[0];
        EXPECT_EQ(result.bookName, c.book);
        EXPECT_EQ(result.code, "UTF-8");
        ASSERT_EQ(links.names.size(), c.count);
        ASSERT_EQ(links.urls.size(), c.count);
        EXPECT_EQ(links.names.front(), c.first);
        EXPECT_EQ(links.names.back(), c.last);
        const std::string origin = m_server->url("/");
        for (std::size_t i = 0; i < links.urls.size(); ++i) {
            EXPECT_EQ(links.urls[i].rfind(origin, 0), 0u) << links.urls[i];
            expectCleanText(links.names[i]);
        }
    }
}

TEST_F(RealPages, HjwzwLinksKeepTheirCommas) {
    DirectoryResult result = getPageChapterHyperlinks(m_server->url("/hjwzw/toc.html"), "UTF-8", 1, 0, "", 4,
                                                      "", "", "/Book/Read/", 1, nullptr, 5, 0);
    ASSERT_EQ(result.pages.size(), 1u);
    EXPECT_EQ(result.pages[0].urls.front(), m_server->url("/Book/Read/37656,16491126"));
}

TEST_F(RealPages, AntiRobotPageHasNoChapters) {
    DirectoryResult result =
        getPageChapterHyperlinks(m_server->url("/biquge-info/challenge.html"), "自动检测", 1, 0, "_2", 0,
                                 "dd", "", "", 0, nullptr, 5, 0, "h2", "", "");
    EXPECT_TRUE(result.pages.empty());
    EXPECT_NE(result.error.find("跳转页"), std::string::npos) << result.error;
}

TEST_F(RealPages, AnOrdinaryPageWhereTheRuleFindsNothingIsNoRedirect) {
    // hjwzw's table of contents has a search script that sets top.location.
    DirectoryResult result = getPageChapterHyperlinks(m_server->url("/hjwzw/toc.html"), "自动检测", 1, 0,
                                                      "_2", 0, "dd", "", "", 0, nullptr, 5, 0, "h2", "", "");
    EXPECT_TRUE(result.pages.empty());
    EXPECT_EQ(result.error, "未能捕获到章节链接，请重设规则。");
}

struct ChapterCase {
    std::string path;
    std::string attr;
    std::string value;
    int ahead;
    int behind;
    std::string begins;
    std::string ends;
    std::string advert;  // must be gone
};

TEST_F(RealPages, ChapterPagesGiveCleanText) {
    const ChapterCase cases[] = {
        {"/biquge-info/chapter.html", "id", "content", 0, 0, "噹——", "英武的大师兄！", "go"},
        {"/xbiquge/chapter.html", "id", "content", 1, 0, "神圣魔法是光系魔法的升华", "。", "笔趣阁"},
        {"/hjwzw/chapter.html", "style",
         "font-size: 20px; line-height: 30px; word-wrap: break-word; table-layout: fixed; word-break: "
         "break-all; "
         "width: 750px; margin: 0 auto; text-indent: 2em;",
         // An advertising line at the top of the text and one in a second element of the same style.
         1, 1, "周凡勉力眨了一下眼睛", "是他們回來了嗎？", "黃金屋"},
    };
    for (const ChapterCase& c : cases) {
        SCOPED_TRACE(c.path);
        ChapterTexts chapter = getChapterTexts(m_server->url(c.path), "自动检测", 3, "div", c.attr, c.value,
                                               0, 0, 1, "", 3, c.ahead, c.behind, "", "", 1, 5, 0);
        ASSERT_EQ(chapter.texts.size(), 1u);
        EXPECT_TRUE(chapter.failed.empty());
        const std::string& text = chapter.texts[0];
        EXPECT_GT(text.size(), 3000u);
        EXPECT_EQ(text.rfind(c.begins, 0), 0u) << text.substr(0, 120);
        EXPECT_TRUE(text.ends_with(c.ends)) << text.substr(text.size() - 120);
        EXPECT_EQ(text.find(c.advert), std::string::npos);
        EXPECT_EQ(text.find("\u00A0"), std::string::npos);
        EXPECT_EQ(text.find("script"), std::string::npos);
        expectCleanText(text);
    }
}

TEST_F(RealPages, ChapterIsSavedInGbk) {
    test::TempDir dir;
    CaptureRequest rules = {
        "3", "div", "id", "content", "自动检测",          "1",       "0",           "_2", "3", "0",
        "0", "",    "",   "1",       dir.path().string(), "GB18030", "1 第一章.txt"};
    Status status = captureChapter(m_server->url("/biquge-info/chapter.html"), rules, 5, 0);
    ASSERT_TRUE(status.ok()) << status.error();
    const std::string bytes = test::readBytes(dir.path() / "1 第一章.txt");
    EXPECT_EQ(bytes.rfind("\x87\x8E\xA1\xAA\xA1\xAA", 0), 0u);  // 噹—— in GB18030
    EXPECT_NE(bytes.find("\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tomewick

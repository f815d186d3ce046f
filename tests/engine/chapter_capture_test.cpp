#include "engine/chapter_capture.h"

#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "engine/encoding.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

struct ChapterPageCase {
    int model;
    std::string url;
    std::string part;
    std::string page2;
    std::string page3;
};

TEST(ChapterPageUrl, FormsLaterPagesByEitherModel) {
    const ChapterPageCase cases[] = {
        {0, "http://h/12/345.html", "_2", "http://h/12/345_2.html", "http://h/12/345_3.html"},
        {0, "http://h/12/345", "_2", "http://h/12/345_2", "http://h/12/345_3"},
        {1, "http://h/12/345_1.html", "", "http://h/12/345_2.html", "http://h/12/345_3.html"},
        {1, "http://h/12/345.html", "", "http://h/12/346.html", "http://h/12/347.html"},
        {0, "http://h/12/345.html", "-p09", "http://h/12/345-p09.html", "http://h/12/345-p10.html"},
        // A dot in the host is no extension.
        {0, "http://www.h.com", "/2", "http://www.h.com/2", "http://www.h.com/3"},
        {1, "http://127.0.0.1:8080/r/5.html", "", "http://127.0.0.1:8080/r/6.html",
         "http://127.0.0.1:8080/r/7.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(chapterPageUrls(c.url, 3, c.model, c.part),
                  (std::vector<std::string>{c.url, c.page2, c.page3}));
    }
    EXPECT_EQ(chapterPageUrls("http://h/1.html", 1, 0, "_2"), std::vector<std::string>{"http://h/1.html"});
    EXPECT_EQ(chapterPageUrls("http://h/1.html", 0, 1, ""), std::vector<std::string>{"http://h/1.html"});
    // No number to count: page 2 takes the part as typed, page 3 cannot be formed.
    EXPECT_EQ(chapterPageUrls("http://h/1.html", 2, 0, "_next"),
              (std::vector<std::string>{"http://h/1.html", "http://h/1_next.html"}));
    EXPECT_TRUE(chapterPageUrls("http://h/1.html", 3, 0, "_next").empty());
    EXPECT_TRUE(chapterPageUrls("http://127.0.0.1:80/read/a.html", 2, 1, "").empty());
}

TEST(RequestInt, ReadsDecimalWholeNumbersOnly) {
    const std::pair<std::string, int> cases[] = {
        {"2", 2},   {" 12 ", 12}, {"-3", -3},         {"+4", 4},   {"\t7\n", 7},
        {"", 0},    {"ab", 0},    {"1.5", 0},         {"2a", 0},   {"--1", 0},
        {"+-1", 0}, {"- 1", 0},   {"99999999999", 0}, {"0x10", 0},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(requestInt(text), value) << "'" << text << "'";
    }
}

TEST(ChapterFilename, PadsToTheDigitsOfTheCountAndMakesTheNameLegal) {
    EXPECT_EQ(getChapterFilename(5, 120, "第5章 开始"), "005 第5章 开始.txt");
    EXPECT_EQ(getChapterFilename(5, 9, "第5章 开始"), "5 第5章 开始.txt");
    EXPECT_EQ(getChapterFilename(12, 1000, "上/下"), "0012 上／下.txt");
    // A name a page made very long still fits the file system's 255 bytes, cut at a character.
    std::string longName;
    for (int i = 0; i < 120; ++i) {
        longName += "长";
    }
    const std::string file = getChapterFilename(7, 5000, longName);
    EXPECT_LE(file.size(), 255u);
    EXPECT_EQ(file.substr(0, 5), "0007 ");
    EXPECT_EQ(file.substr(file.size() - 4), ".txt");
    EXPECT_EQ((file.size() - 9) % 3, 0u);
}

// Chapter pages /c/<id>.html, /c/<id>_2.html ...; "dead" pages redirect to a closed port (no response),
// "error" pages answer 500.
class ChapterSite {
public:
    ChapterSite() {
        m_server.server().Get(R"(/c/(\w+)\.html)", [this](const httplib::Request& req,
                                                          httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            auto page = m_pages.find(req.matches[1]);
            if (page == m_pages.end()) {
                res.status = 404;
                res.set_content("<html><body>404</body></html>", "text/html");
            } else if (page->second.first == "dead") {
                res.set_redirect(m_deadUrl);
            } else if (page->second.first.starts_with("status ")) {
                res.status = std::stoi(page->second.first.substr(7));
                if (res.status == 429) {
                    res.set_header("Retry-After", "7");
                }
                res.set_content("<html><body><div id=\"content\">请稍后再试，谢谢合作</div></body></html>",
                                "text/html; charset=utf-8");
            } else if (page->second.first == "error") {
                res.status = 500;
                res.set_content("<html><body><div id=\"content\">服务器错误，请稍后再试</div></body></html>",
                                "text/html; charset=utf-8");
            } else {
                res.set_content(page->second.first, page->second.second);
            }
        });
        m_server.start();
        test::HttpServer closed;
        closed.start();
        m_deadUrl = closed.url("/gone");
    }

    void page(const std::string& id, const std::string& bodyHtml,
              const std::string& type = "text/html; charset=utf-8") {
        std::lock_guard lock(m_mutex);
        const bool special = bodyHtml == "dead" || bodyHtml == "error" || bodyHtml.starts_with("status ");
        m_pages[id] = {special ? bodyHtml : "<html><body>" + bodyHtml + "</body></html>", type};
    }
    std::string url(const std::string& id) const { return m_server.url("/c/" + id + ".html"); }
    int requests() const { return m_server.requestCount(); }

private:
    test::HttpServer m_server;
    std::mutex m_mutex;
    std::map<std::string, std::pair<std::string, std::string>> m_pages;
    std::string m_deadUrl;
};

CaptureRequest request(const test::TempDir& dir, const std::string& pages = "1",
                       const std::string& ahead = "0") {
    return {"3",
            "div",
            "id",
            "content",
            "自动检测",
            pages,
            "0",
            "_2",
            "0",
            ahead,
            "0",
            "",
            "",
            "1",
            dir.path().string(),
            "UTF-8",
            "0001 第一章.txt"};
}

std::string savedText(const test::TempDir& dir) {
    return test::readBytes(dir.path() / "0001 第一章.txt");
}

TEST(CaptureChapter, FetchesAsManyPagesAsEntryFiveSays) {
    ChapterSite site;
    site.page("1", "<div id=\"content\">第一页正文内容</div>");
    site.page("1_2", "<div id=\"content\">第二页正文内容</div>");
    site.page("1_3", "<div id=\"content\">第三页正文内容</div>");
    for (const auto& [pages, fetched] :
         std::vector<std::pair<std::string, int>>{{"0", 1}, {"1", 1}, {"3", 3}}) {
        SCOPED_TRACE(pages);
        test::TempDir dir;
        const int before = site.requests();
        ASSERT_TRUE(captureChapter(site.url("1"), request(dir, pages)).ok());
        EXPECT_EQ(site.requests() - before, fetched);
    }
    test::TempDir dir;
    ASSERT_TRUE(captureChapterText(site.url("1"), request(dir, "3")));
    // Each page begins with the line end before its part; pages joined by one more; CR LF on disk.
    EXPECT_EQ(savedText(dir), "\r\n第一页正文内容\r\n\r\n第二页正文内容\r\n\r\n第三页正文内容");
}

TEST(CaptureChapter, AMiddlePageThatDidNotArriveFailsTheChapter) {
    ChapterSite site;
    site.page("1", "<div id=\"content\">第一页正文内容</div>");
    site.page("1_2", "dead");
    site.page("1_3", "<div id=\"content\">第三页正文内容</div>");
    site.page("2", "<div id=\"content\">第一页正文内容</div>");
    site.page("2_2", "error");
    site.page("2_3", "<div id=\"content\">第三页正文内容</div>");
    for (const std::string id : {"1", "2"}) {
        SCOPED_TRACE(id);
        test::TempDir dir;
        Status status = captureChapter(site.url(id), request(dir, "3"), 5, 0);
        EXPECT_FALSE(status.ok());
        EXPECT_NE(status.error().find(site.url(id + "_2")), std::string::npos);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }

    ChapterTexts texts = getChapterTexts(site.url("1"), "UTF-8", 3, "div", "id", "content", 3, 0, 3, "_2", 0,
                                         0, 0, "", "", 1, 5, 0);
    EXPECT_EQ(texts.urls, (std::vector<std::string>{site.url("1"), site.url("1_2"), site.url("1_3")}));
    EXPECT_EQ(texts.failed, std::vector<std::string>{site.url("1_2")});
    EXPECT_EQ(texts.texts[1], "");
}

TEST(CaptureChapter, ALaterPageTheServerAsksToFetchAgainLaterFailsTheChapter) {
    // 408 and 429 (too many requests at once) say "not now", not "no such page".
    for (const auto& [status, saved] : std::vector<std::pair<int, bool>>{
             {429, false}, {408, false}, {503, false}, {404, true}, {410, true}}) {
        SCOPED_TRACE(status);
        ChapterSite site;
        site.page("1", "<div id=\"content\">第一页正文内容</div>");
        site.page("1_2", "status " + std::to_string(status));
        test::TempDir dir;
        Status result = captureChapter(site.url("1"), request(dir, "2"), 5, 0);
        EXPECT_EQ(result.ok(), saved) << result.error();
        EXPECT_EQ(std::filesystem::is_empty(dir.path()), !saved);
    }
}

// The site's answer for the caller's pace: a 429 on a later page stops the chapter's other pages,
// and its Retry-After comes back; the gate sees the whole text and a refusal writes nothing.
TEST(CaptureChapter, TellsTheSitesAnswerAndPassesTheTextThroughTheGate) {
    ChapterSite site;
    site.page("1", "<div id=\"content\">第一页正文内容</div>");
    site.page("1_2", "status 429");
    site.page("1_3", "<div id=\"content\">第三页正文内容</div>");
    site.page("2", "<div id=\"content\">第一页正文内容</div>");
    site.page("2_2", "<div id=\"content\">第二页正文内容</div>");
    {
        test::TempDir dir;
        CaptureAnswer answer;
        const int before = site.requests();
        EXPECT_FALSE(captureCheckedChapter(site.url("1"), request(dir, "3"), 5, 0, {}, answer).ok());
        EXPECT_EQ(answer.status, 429);
        EXPECT_EQ(answer.retryAfter, "7");
        EXPECT_EQ(site.requests() - before, 2);  // the third page was not asked for
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse);
        test::TempDir dir;
        CaptureAnswer answer;
        std::string seen;
        const ChapterGate gate = [&](std::string_view text) {
            seen = text;
            return refuse ? std::string("疑似封锁页面") : std::string();
        };
        const Status status = captureCheckedChapter(site.url("2"), request(dir, "2"), 5, 0, gate, answer);
        EXPECT_EQ(status.ok(), !refuse);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(seen, "\n第一页正文内容\n\n第二页正文内容");
        EXPECT_EQ(answer.rejection, refuse ? "疑似封锁页面" : "");
        EXPECT_EQ(std::filesystem::is_empty(dir.path()), refuse);
    }
}

TEST(CaptureChapter, AMissingLaterPageLeavesAnEmptyLine) {
    // Chapters of one book differ in length: a page past the chapter's end answers 404.
    ChapterSite site;
    site.page("1", "<div id=\"content\">第一页正文内容</div>");
    site.page("1_3", "<div id=\"content\">第三页正文内容</div>");
    test::TempDir dir;
    ASSERT_TRUE(captureChapter(site.url("1"), request(dir, "3"), 5, 0).ok());
    EXPECT_EQ(savedText(dir), "\r\n第一页正文内容\r\n\r\n\r\n第三页正文内容");
}

TEST(CaptureChapter, LeadingLinesGoFromEveryPageByTheTextOfEntryNine) {
    ChapterSite site;
    site.page("1", "<div id=\"content\"><p>广告一</p><p>广告二</p><p>第一页正文内容</p></div>");
    site.page("1_2", "<div id=\"content\"><p>广告三</p><p>广告四</p><p>第二页正文内容</p></div>");
    for (const auto& [ahead, expected] : std::vector<std::pair<std::string, std::string>>{
             {"2", "\r\n第一页正文内容\r\n\r\n\r\n第二页正文内容\r\n"},
             {" 2 ", "\r\n第一页正文内容\r\n\r\n\r\n第二页正文内容\r\n"},
             {"ab",
              "\r\n广告一\r\n广告二\r\n第一页正文内容\r\n\r\n\r\n广告三\r\n广告四\r\n第二页正文内容\r\n"}}) {
        SCOPED_TRACE(ahead);
        test::TempDir dir;
        ASSERT_TRUE(captureChapter(site.url("1"), request(dir, "2", ahead)).ok());
        EXPECT_EQ(savedText(dir), expected);
    }
}

TEST(CaptureChapter, FirstPageNeedsEightCharacters) {
    ChapterSite site;
    site.page("seven", "<div id=\"content\">一二三四五六</div>");    // "\n" + 6 = 7
    site.page("eight", "<div id=\"content\">一二三四五六七</div>");  // "\n" + 7 = 8
    site.page("none", "<div id=\"other\">一二三四五六七八九十</div>");
    test::TempDir dir;
    Status seven = captureChapter(site.url("seven"), request(dir));
    EXPECT_FALSE(seven.ok());
    EXPECT_FALSE(seven.error().empty());
    EXPECT_FALSE(captureChapter(site.url("none"), request(dir)).ok());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_TRUE(captureChapter(site.url("eight"), request(dir)).ok());
    EXPECT_EQ(savedText(dir), "\r\n一二三四五六七");
}

TEST(CaptureChapter, FirstPageWithoutResponseFailsAndWritesNothing) {
    ChapterSite site;
    site.page("1", "dead");
    test::TempDir dir;
    Status status = captureChapter(site.url("1"), request(dir), 5, 0);
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.error().find(site.url("1")), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CaptureChapter, NestedSelectionRepeatsTheInnerText) {
    ChapterSite site;
    site.page("1", "<div class=\"t\">外层文字<div class=\"t\">内层文字</div></div>");
    test::TempDir dir;
    CaptureRequest rules = request(dir);
    rules[2] = "class";
    rules[3] = "t";
    ASSERT_TRUE(captureChapter(site.url("1"), rules).ok());
    EXPECT_EQ(savedText(dir), "\r\n外层文字内层文字\r\n\r\n\r\n内层文字");
}

TEST(CaptureChapter, NoBreakSpaceFailsInGbkOnly) {
    ChapterSite site;
    site.page("1", "<div id=\"content\">&nbsp;&nbsp;正文有不换行空格。</div>");
    for (const auto& [code, written] :
         std::vector<std::pair<std::string, bool>>{{"GBK", false}, {"GB18030", true}, {"UTF-8", true}}) {
        SCOPED_TRACE(code);
        test::TempDir dir;
        CaptureRequest rules = request(dir);
        rules[15] = code;
        Status status = captureChapter(site.url("1"), rules);
        EXPECT_EQ(status.ok(), written) << status.error();
        EXPECT_EQ(std::filesystem::exists(dir.path() / rules[16]), written);
        if (written) {
            EXPECT_EQ(decodeLenient(savedText(dir), code), "\r\n\u00A0\u00A0正文有不换行空格。");
        }
    }
}

TEST(CaptureChapter, DetectsTheEncodingOfEachPage) {
    ChapterSite site;
    auto gbk =
        encodeText("<div id=\"content\">第一页是国标码的正文，内容足够让检测器认出编码。</div>", "GBK");
    ASSERT_TRUE(gbk.ok());
    site.page("1", gbk.value(), "text/html");
    site.page("1_2", "<div id=\"content\">第二页是统一码的正文，内容也足够长。</div>");
    ChapterTexts texts = getChapterTexts(site.url("1"), "自动检测", 3, "div", "id", "content", 2, 0, 2, "_2");
    ASSERT_EQ(texts.texts.size(), 2u);
    EXPECT_EQ(texts.texts[0], "\n第一页是国标码的正文，内容足够让检测器认出编码。");
    EXPECT_EQ(texts.texts[1], "\n第二页是统一码的正文，内容也足够长。");
    EXPECT_EQ(texts.code, "GB18030");
}

TEST(CaptureChapter, ManyWorkersAtOnceEachWriteTheirOwnChapter) {
    ChapterSite site;
    constexpr int kChapters = 24;
    for (int i = 1; i <= kChapters; ++i) {
        site.page(std::to_string(i),
                  "<div id=\"content\"><p>第" + std::to_string(i) + "章的正文内容</p><p>广告</p></div>");
    }
    test::TempDir dir;
    std::vector<std::thread> workers;
    std::vector<char> done(kChapters, 0);
    for (int i = 1; i <= kChapters; ++i) {
        workers.emplace_back([&, i] {
            CaptureRequest rules = request(dir);
            rules[8] = "3";
            rules[11] = "^广告$";
            rules[16] = getChapterFilename(i, kChapters, "第" + std::to_string(i) + "章");
            done[i - 1] = captureChapterText(site.url(std::to_string(i)), rules) ? 1 : 0;
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    for (int i = 1; i <= kChapters; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(done[i - 1]);
        const auto file = dir.path() / getChapterFilename(i, kChapters, "第" + std::to_string(i) + "章");
        EXPECT_EQ(test::readBytes(file), "第" + std::to_string(i) + "章的正文内容\r\n");
    }
}

TEST(CaptureChapter, UnformablePageAddressesFailTheChapter) {
    ChapterSite site;
    site.page("a", "<div id=\"content\">一二三四五六七八九十</div>");
    test::TempDir dir;
    CaptureRequest rules = request(dir, "3");
    rules[6] = "1";  // count the address's number up: it has none
    Status status = captureChapter(site.url("a"), rules);
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(status.error().empty());
    EXPECT_EQ(site.requests(), 0);
}

}  // namespace
}  // namespace tomewick

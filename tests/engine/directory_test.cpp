#include "engine/directory.h"

#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include "engine/constants.h"
#include "engine/rule_proposal.h"
#include "support/http_server.h"

namespace tomewick {
namespace {

struct DirPageCase {
    int model;
    std::string url;
    std::string part;
    std::string page2;
    std::string page3;
};

TEST(DirPageUrl, FormsLaterPagesByEitherModel) {
    const DirPageCase cases[] = {
        {0, "http://h/book/123.html", "_2", "http://h/book/123_2.html", "http://h/book/123_3.html"},
        {0, "http://h/book/123/", "_2", "http://h/book/123_2/", "http://h/book/123_3/"},
        {1, "http://h/list/1.html", "", "http://h/list/2.html", "http://h/list/3.html"},
        {1, "http://h/book/7/index_09.html", "", "http://h/book/7/index_10.html",
         "http://h/book/7/index_11.html"},
        // The inserted part without a number: the address's own number counts up.
        {0, "http://h/book/5.html", "_p", "http://h/book/5_p.html", "http://h/book/6_p.html"},
        // A number grows beyond its width, and beyond any integer type.
        {1, "http://h/b/99.html", "", "http://h/b/100.html", "http://h/b/101.html"},
        {1, "http://h/b/99999999999999999999.html", "", "http://h/b/100000000000000000000.html",
         "http://h/b/100000000000000000001.html"},
        // Digits of the host and port are never the page number.
        {1, "http://127.0.0.1:8080/list/4.html", "", "http://127.0.0.1:8080/list/5.html",
         "http://127.0.0.1:8080/list/6.html"},
        // No scheme, and the inserted part forms "://": the path still begins where it did.
        {0, "127.0.0.1:8080/toc/1/", "_2?u=http://x", "127.0.0.1:8080/toc/1_2?u=http://x/",
         "127.0.0.1:8080/toc/1_3?u=http://x/"},
        {0, "/b1799/", std::string("1_1\0:/", 6), std::string("/b17991_1\0://", 13),
         std::string("/b17991_2\0://", 13)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(getDirPageUrl(c.url, 1, c.model, c.part), c.url);
        EXPECT_EQ(getDirPageUrl(c.url, 2, c.model, c.part), c.page2);
        EXPECT_EQ(getDirPageUrl(c.url, 3, c.model, c.part), c.page3);
    }
    EXPECT_EQ(getDirPageUrl("http://127.0.0.1:8080/book/index.html", 2, 0, "_2"), std::nullopt);
    EXPECT_EQ(getDirPageUrl("http://h/book/index.html", 2, 1, ""), std::nullopt);
}

TEST(RepeatedLinks, ComparesTheMiddleFiveOfEqualLengthLists) {
    auto numbered = [](const std::string& prefix, int n) {
        std::vector<std::string> list;
        list.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            list.push_back(prefix + std::to_string(i));
        }
        return list;
    };
    std::vector<std::string> a = numbered("a", 20);
    std::vector<std::string> b = a;
    for (int i : {0, 1, 6, 13, 19}) {
        b[i] = "other";  // middle five are 7..11
    }
    EXPECT_TRUE(isRepeatedLinks(a, b));
    b[9] = "other";
    EXPECT_FALSE(isRepeatedLinks(a, b));
    b = a;
    b[7] = "other";
    EXPECT_FALSE(isRepeatedLinks(a, b));
    b = a;
    b[11] = "other";
    EXPECT_FALSE(isRepeatedLinks(a, b));

    EXPECT_TRUE(isRepeatedLinks({"x", "y", "z"}, {"x", "y", "z"}));
    EXPECT_FALSE(isRepeatedLinks({"x", "y", "z"}, {"x", "y", "q"}));
    EXPECT_FALSE(isRepeatedLinks(numbered("a", 6), numbered("a", 7)));
    // Six entries: the middle five start at index 0.
    auto six = numbered("a", 6);
    auto sixOther = six;
    sixOther[5] = "other";
    EXPECT_TRUE(isRepeatedLinks(six, sixOther));
    sixOther = six;
    sixOther[0] = "other";
    EXPECT_FALSE(isRepeatedLinks(six, sixOther));
}

TEST(ChapterHyperlinks, FindsEachPartsLinkAndName) {
    const std::string html =
        "<html><body><ul id=\"list\">"
        "<li class=\"c\"><a href=\"1.html\">第1章 起\n  始</a></li>"
        "<li class=\"c\" href=\"\"><a href=\"/book/2.html\">第2章</a></li>"
        "<li class=\"c\">没有链接</li>"
        "<li class=\"c\"><a href=\"http://other/3.html\"> 第3章 </a></li>"
        "</ul><a href=\"4.html\"><b><span class=\"c\">第4章</span></b></a></body></html>";
    auto links = getChapterHyperlinks(html, "http://h/book/12/index.html", 2, "", "class", "c", 0);
    ASSERT_TRUE(links.ok()) << links.error();
    EXPECT_EQ(links->urls, (std::vector<std::string>{"http://h/book/12/1.html", "http://h/book/2.html",
                                                     "http://other/3.html", "http://h/book/12/4.html"}));
    // Line ends inside a name go, the blanks around them stay.
    EXPECT_EQ(links->names, (std::vector<std::string>{"第1章 起  始", "第2章", " 第3章 ", "第4章"}));
}

TEST(ChapterHyperlinks, LinksWrittenWithBlanksAndLineEndsGiveCleanAddresses) {
    const std::string html =
        "<dl><dd><a href=\" 1.html \">第1章</a></dd>"
        "<dd href=\"  \"><a href=\"\n  2.html\n\">第2章</a></dd>"
        "<dd><a href=\" \">第3章</a></dd></dl>";
    auto links = getChapterHyperlinks(html, "http://h/book/12/", 0, "dd", "", "", 0);
    ASSERT_TRUE(links.ok()) << links.error();
    // A blank href is no link: that part has none and is skipped.
    EXPECT_EQ(links->urls, (std::vector<std::string>{"http://h/book/12/1.html", "http://h/book/12/2.html"}));
    EXPECT_EQ(links->names, (std::vector<std::string>{"第1章", "第2章"}));
}

TEST(ChapterHyperlinks, TextKeywordModelGivesTheTitleAndItsLink) {
    const std::string html =
        "<div><a href=\"a.html\">第1章 开端</a><a href=\"b.html\">番外</a>"
        "<p><a href=\"c.html\">第二章 风起</a></p></div>";
    auto links = getChapterHyperlinks(html, "http://h/b/", 5, "", "", STR_REGULAR_CHAPTER_TITLE, 1);
    ASSERT_TRUE(links.ok()) << links.error();
    EXPECT_EQ(links->names, (std::vector<std::string>{"第1章 开端", "第二章 风起"}));
    EXPECT_EQ(links->urls, (std::vector<std::string>{"http://h/b/a.html", "http://h/b/c.html"}));
}

TEST(ChapterHyperlinks, BadExpressionIsAFailure) {
    auto links = getChapterHyperlinks("<a href=\"x\">x</a>", "http://h/", 4, "", "", "(unclosed", 1);
    EXPECT_FALSE(links.ok());
    EXPECT_FALSE(links.error().empty());
}

TEST(BookName, SiteSuffixesLeaveTheProposedName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"从零开始最新章节", "从零开始"},
        {"从零开始 最新章节列表", "从零开始"},
        {"恐怖修仙世界最新章節_無彈窗", "恐怖修仙世界"},
        {"星河旅人全文阅读 txt下载", "星河旅人"},
        {"星河旅人", "星河旅人"},
        {"最新章节", "最新章节"},  // nothing but the suffix: kept
        {"最新章节的秘密", "最新章节的秘密"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(stripSiteSuffixes(name), expected);
    }
}

TEST(BookName, FallsBackFromMissingH2AndStripsBlanks) {
    EXPECT_EQ(getBookName("<body><h1>\u3000 书名 \n</h1><h3>别的</h3></body>", "h2", "", ""), "书名");
    EXPECT_EQ(getBookName("<body><h2> </h2><h3>三级</h3></body>", "h2", "", ""), "");
    EXPECT_EQ(getBookName("<body><h2></h2><h3>三级</h3></body>", "h2", "", ""), "三级");
    EXPECT_EQ(getBookName("<body><h1>名</h1></body>", "div", "", ""), "");
    EXPECT_EQ(getBookName("<body><h1>名</h1></body>", "", "", ""), "");
    EXPECT_EQ(getBookName("<body><div id=\"info\"><span>甲</span>乙</div></body>", "div", "id", "info"),
              "甲乙");
}

// A table of contents at /book/7/, /book/7_2/, /book/7_3/ ... built per test.
class TocSite {
public:
    // pages[i] holds the hrefs of page i + 1; a missing page answers 404 without links.
    explicit TocSite(std::vector<std::vector<std::string>> pages) : m_pages(std::move(pages)) {
        m_server.server().Get(
            R"(/book/7(_(\d+))?/)", [this](const httplib::Request& req, httplib::Response& res) {
                const int page = req.matches[2].length() ? std::stoi(req.matches[2]) : 1;
                {
                    std::lock_guard lock(m_mutex);
                    m_fetched.push_back(page);
                }
                if (page < 1 || page > static_cast<int>(m_pages.size())) {
                    res.status = 404;
                    res.set_content("<html><body><h1>404</h1></body></html>", "text/html");
                    return;
                }
                const auto& hrefs = m_pages[page - 1];
                if (hrefs.size() == 1 && hrefs[0].starts_with("!")) {  // answer with that status
                    res.status = std::stoi(hrefs[0].substr(1));
                    res.set_content("<html><body><h1>error</h1></body></html>", "text/html");
                    return;
                }
                if (hrefs.size() == 1 && hrefs[0].starts_with("->")) {  // redirect to that page
                    const int target = std::stoi(hrefs[0].substr(2));
                    res.set_redirect(target == 1 ? "/book/7/" : "/book/7_" + std::to_string(target) + "/");
                    return;
                }
                std::string html = "<html><body><h2>目录书</h2><ul>";
                for (const std::string& href : m_pages[page - 1]) {
                    html.append("<li><a href=\"").append(href).append("\">").append(href).append("</a></li>");
                }
                res.set_content(html + "</ul></body></html>", "text/html; charset=utf-8");
            });
        m_server.start();
    }

    std::string url() const { return m_server.url("/book/7/"); }
    std::vector<int> fetched() const {
        std::lock_guard lock(m_mutex);
        return m_fetched;
    }

private:
    std::vector<std::vector<std::string>> m_pages;
    test::HttpServer m_server;
    mutable std::mutex m_mutex;
    std::vector<int> m_fetched;
};

std::vector<std::string> pageHrefs(int page, int count = 4) {
    std::vector<std::string> hrefs;
    hrefs.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        hrefs.push_back("p" + std::to_string(page) + "c" + std::to_string(i) + ".html");
    }
    return hrefs;
}

DirectoryResult walk(const TocSite& site, int pageCount, ProgressReporter* progress = nullptr,
                     std::string_view pageUrl = "_2") {
    return getPageChapterHyperlinks(site.url(), "自动检测", pageCount, 0, pageUrl, 0, "li", "", "", 0,
                                    progress, 5, 0, "h2", "", "");
}

struct WalkCase {
    std::string label;
    std::vector<std::vector<std::string>> pages;
    int pageCount;
    std::size_t kept;
    std::vector<int> fetched;
};

TEST(DirectoryWalk, StopsAtTheLimitOrAtTheFirstFailingOrRepeatingPage) {
    std::vector<std::string> twenty;
    twenty.reserve(20);
    for (int i = 0; i < 20; ++i) {
        twenty.push_back("x" + std::to_string(i) + ".html");
    }
    std::vector<std::string> twentyOuter = twenty;
    for (int i : {0, 3, 6, 12, 19}) {
        twentyOuter[i] = "y" + std::to_string(i) + ".html";
    }

    const std::vector<WalkCase> cases = {
        {"one page only", {pageHrefs(1), pageHrefs(2), pageHrefs(3)}, 1, 1, {1}},
        {"three of five",
         {pageHrefs(1), pageHrefs(2), pageHrefs(3), pageHrefs(4), pageHrefs(5)},
         3,
         3,
         {1, 2, 3}},
        {"page 3 repeats page 1", {pageHrefs(1), pageHrefs(2), pageHrefs(1)}, 3, 2, {1, 2, 3}},
        {"automatic, error page after 4",
         {pageHrefs(1), pageHrefs(2), pageHrefs(3), pageHrefs(4)},
         0,
         4,
         {1, 2, 3, 4, 5}},
        {"repeat by the middle five", {twenty, twentyOuter, pageHrefs(3)}, 0, 1, {1, 2}},
        {"three identical links", {{"a", "b", "c"}, {"a", "b", "c"}}, 0, 1, {1, 2}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.label);
        TocSite site(c.pages);
        DirectoryResult result = walk(site, c.pageCount);
        ASSERT_EQ(result.pages.size(), c.kept);
        EXPECT_EQ(site.fetched(), c.fetched);
        EXPECT_EQ(result.bookName, "目录书");
        EXPECT_EQ(result.code, "UTF-8");
        EXPECT_TRUE(result.error.empty());
        EXPECT_TRUE(result.warning.empty());
        for (std::size_t p = 0; p < result.pages.size(); ++p) {
            EXPECT_EQ(result.pages[p].names, c.pages[p]);
            EXPECT_EQ(result.pageUrls[p], getDirPageUrl(site.url(), static_cast<int>(p) + 1, 0, "_2"));
        }
    }
}

TEST(DirectoryWalk, ResolvesLinksAgainstTheFirstPage) {
    TocSite site({pageHrefs(1), pageHrefs(2), {"../up.html", "here.html"}});
    DirectoryResult result = walk(site, 3);
    ASSERT_EQ(result.pages.size(), 3u);
    const std::string base = site.url();  // http://127.0.0.1:port/book/7/
    EXPECT_EQ(result.pages[2].urls[1], base + "here.html");
    EXPECT_EQ(result.pages[1].urls[0], base + "p2c0.html");
}

TEST(DirectoryWalk, AFirstPageReachedThroughARedirectResolvesLinksWhereItLanded) {
    test::HttpServer server;
    server.server().Get("/modules/reader.php",
                        [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/5/"); });
    server.server().Get(
        "/old/5", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/5/index.html"); });
    auto list = [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "<ul><li><a href=\"1.html\">甲</a></li><li><a href=\"/5/2.html\">乙</a></li>"
            "<li><a href=\"./3.html\">丙</a></li></ul>",
            "text/html; charset=utf-8");
    };
    server.server().Get("/sid/5/index.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/5/index.html?sid=ab.c");
    });
    server.server().Get("/5/", list);
    server.server().Get("/5/index.html", list);
    server.start();
    const std::vector<std::string> expected = {server.url("/5/1.html"), server.url("/5/2.html"),
                                               server.url("/5/3.html")};
    for (const std::string path : {"/modules/reader.php?aid=5", "/old/5", "/sid/5/index.html"}) {
        SCOPED_TRACE(path);
        DirectoryResult result = getPageChapterHyperlinks(server.url(path), "UTF-8", 1, 0, "_2", 0, "li", "",
                                                          "", 0, nullptr, 5, 0);
        ASSERT_EQ(result.pages.size(), 1u) << result.error;
        EXPECT_EQ(result.pages[0].urls, expected);
        EXPECT_EQ(result.pageUrls[0], server.url(path));
    }
}

class RecordingProgress : public ProgressReporter {
public:
    explicit RecordingProgress(int cancelAt = 0) : m_cancelAt(cancelAt) {}
    void open(std::string_view title, int steps) override {
        m_title = title;
        m_steps = steps;
    }
    void update(int step, std::string_view text) override {
        m_texts.emplace_back(text);
        if (step == m_cancelAt) {
            m_cancelled = true;
        }
    }
    bool cancelled() const override { return m_cancelled; }
    void close() override { ++m_closed; }

    std::string m_title;
    int m_steps = 0;
    std::vector<std::string> m_texts;
    int m_closed = 0;

private:
    int m_cancelAt;
    bool m_cancelled = false;
};

TEST(DirectoryWalk, CancelDuringAPageStillKeepsIt) {
    TocSite site({pageHrefs(1), pageHrefs(2), pageHrefs(3), pageHrefs(4), pageHrefs(5), pageHrefs(6)});
    RecordingProgress progress(4);
    DirectoryResult result = walk(site, 0, &progress);
    EXPECT_EQ(result.pages.size(), 4u);
    EXPECT_EQ(site.fetched(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(progress.m_title, "捕获分页目录章节信息");
    EXPECT_EQ(progress.m_steps, INT_MAX_DIR_PAGE);
    ASSERT_EQ(progress.m_texts.size(), 4u);
    EXPECT_EQ(progress.m_texts[0], "第1页，因未确定总页数，进度无实际意义");
    EXPECT_EQ(progress.m_closed, 1);
}

TEST(DirectoryWalk, KnownPageCountShowsPlainProgress) {
    TocSite site({pageHrefs(1), pageHrefs(2)});
    RecordingProgress progress;
    walk(site, 5, &progress);
    EXPECT_EQ(progress.m_steps, 5);
    EXPECT_EQ(progress.m_texts, (std::vector<std::string>{"第1页", "第2页", "第3页"}));
}

TEST(DirectoryWalk, AnAddressRepeatingAFetchedOneEndsTheWalk) {
    // An empty inserted part makes page 2 the address of page 1.
    TocSite site({pageHrefs(1), pageHrefs(2)});
    DirectoryResult result = walk(site, 0, nullptr, "");
    EXPECT_EQ(result.pages.size(), 1u);
    EXPECT_EQ(site.fetched(), (std::vector<int>{1}));
}

TEST(DirectoryWalk, APageRedirectedToOneAlreadyWalkedEndsTheWalk) {
    TocSite site({pageHrefs(1), pageHrefs(2), pageHrefs(3), {"->2"}, pageHrefs(5)});
    DirectoryResult result = walk(site, 0);
    EXPECT_EQ(result.pages.size(), 3u);
    EXPECT_EQ(site.fetched(), (std::vector<int>{1, 2, 3, 4, 2}));
}

TEST(DirectoryWalk, ALaterPageThatDidNotArriveEndsTheWalkWithAWarning) {
    for (const std::string status : {"500", "503", "429"}) {
        SCOPED_TRACE(status);
        TocSite site({pageHrefs(1), pageHrefs(2), {"!" + status}, pageHrefs(4)});
        DirectoryResult result = walk(site, 0);
        EXPECT_EQ(result.pages.size(), 2u);
        EXPECT_TRUE(result.error.empty());
        EXPECT_NE(result.warning.find("第3页"), std::string::npos) << result.warning;
        EXPECT_NE(result.warning.find(status), std::string::npos) << result.warning;
    }
    TocSite site({{"!503"}});
    DirectoryResult first = walk(site, 0);
    EXPECT_TRUE(first.pages.empty());
    EXPECT_NE(first.error.find("503"), std::string::npos) << first.error;
}

TEST(DirectoryWalk, FailuresOfTheFirstPageSayWhy) {
    {
        TocSite site(std::vector<std::vector<std::string>>{{}});
        DirectoryResult result = walk(site, 0);
        EXPECT_TRUE(result.pages.empty());
        EXPECT_EQ(result.error, "未能捕获到章节链接，请重设规则。");
        EXPECT_EQ(result.status, 200);
        // The page is handed back so the caller can tell why without fetching it again.
        EXPECT_NE(result.firstPageHtml.find("<h2>目录书</h2>"), std::string::npos);
        EXPECT_EQ(site.fetched(), std::vector<int>{1});
    }
    {
        // A page that does not exist is not a rule to change: its status says so.
        TocSite site(std::vector<std::vector<std::string>>{{"!404"}});
        DirectoryResult result = walk(site, 1);
        EXPECT_TRUE(result.pages.empty());
        EXPECT_EQ(result.status, 404);
        EXPECT_EQ(result.error, "未能获取目录页（服务器返回 404）：" + site.url());
    }
    {
        TocSite site({pageHrefs(1)});
        DirectoryResult result = walk(site, 1);
        EXPECT_EQ(result.status, 200);
        EXPECT_TRUE(result.firstPageHtml.empty());  // kept only when no links came of it
    }
    std::string deadUrl;
    {
        TocSite site({pageHrefs(1)});
        deadUrl = site.url();
    }
    DirectoryResult result =
        getPageChapterHyperlinks(deadUrl, "UTF-8", 0, 0, "_2", 0, "li", "", "", 0, nullptr, 2, 0);
    EXPECT_TRUE(result.pages.empty());
    EXPECT_NE(result.error.find(deadUrl), std::string::npos);
    EXPECT_EQ(result.status, 0);
}

// A picture's address pasted where the contents page belongs: the words say it is no page at all.
TEST(DirectoryWalk, AnAddressOfAPictureIsNamedAsOne) {
    test::HttpServer server;
    server.server().Get("/cover.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string("\x89PNG\r\n\x1A\n") + std::string(40, '\0'), "image/png");
    });
    server.start();
    const std::string url = server.url("/cover.png");
    const std::string want = "网址指向一张图片，不是网页：" + url;
    DirectoryResult walked =
        getPageChapterHyperlinks(url, "自动检测", 0, 0, "_2", 0, "dd", "", "", 0, nullptr, 5, 0);
    EXPECT_TRUE(walked.pages.empty());
    EXPECT_EQ(walked.error, want);
    EXPECT_EQ(suggestTocRules(url, "自动检测", 5, 0).reason, want);
}

TEST(DirectoryWalk, OnlyAPageThatSendsTheBrowserElsewhereIsCalledARedirect) {
    std::string navigation;
    for (int i = 0; i < 12; ++i) {
        navigation += "<a href=\"/sort/" + std::to_string(i) + "/\">分类</a>";
    }
    const std::string redirect = "目录页是一个跳转页（多为网站的反爬虫验证），其中没有章节链接。";
    const std::string noLinks = "未能捕获到章节链接，请重设规则。";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<html><body><script>window.location=\"/7/?k=1\";</script><a "
         "href=\"/7/?k=1\">点击</a></body></html>",
         redirect},
        {"<html><head><meta http-equiv=\"Refresh\" content=\"0; url=/7/\"></head><body></body></html>",
         redirect},
        // An ordinary page with a search script and a rule that finds nothing on it.
        {"<html><head><script>function s(k){top.location=\"/s/\"+k;}</script></head><body>" + navigation +
             "<table><tr><td><a href=\"1.html\">第1章</a></td></tr></table></body></html>",
         noLinks},
    };
    for (const auto& [html, error] : cases) {
        SCOPED_TRACE(html);
        test::HttpServer server;
        const std::string& page = html;
        server.server().Get("/toc/", [&page](const httplib::Request&, httplib::Response& res) {
            res.set_content(page, "text/html; charset=utf-8");
        });
        server.start();
        DirectoryResult result = getPageChapterHyperlinks(server.url("/toc/"), "UTF-8", 1, 0, "_2", 0, "dd",
                                                          "", "", 0, nullptr, 5, 0);
        EXPECT_TRUE(result.pages.empty());
        EXPECT_EQ(result.error, error);
    }
}

TEST(DirectoryWalk, AddressWithoutADigitKeepsTheFirstPage) {
    test::HttpServer server;
    server.server().Get("/toc/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<ul><li><a href=\"a.html\">甲</a></li></ul>", "text/html; charset=utf-8");
    });
    server.start();
    DirectoryResult result =
        getPageChapterHyperlinks(server.url("/toc/"), "UTF-8", 0, 0, "_2", 0, "li", "", "", 0, nullptr, 5, 0);
    ASSERT_EQ(result.pages.size(), 1u);
    EXPECT_EQ(result.pages[0].urls[0], server.url("/toc/a.html"));
    EXPECT_EQ(server.requestCount(), 1);
}

}  // namespace
}  // namespace tomewick

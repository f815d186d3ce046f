#include "demo_site/demo_site.h"

#include <functional>
#include <map>

#include <gtest/gtest.h>
#include <httplib.h>

#include "engine/chapter_capture.h"
#include "engine/directory.h"
#include "engine/encoding.h"
#include "engine/fetch.h"
#include "support/demo_rules.h"

namespace tomewick {
namespace {

using demo::DemoBook;
using demo::DemoOptions;
using demo::DemoSite;

// Where the pages of chapter i (1-based) of each book lie.
std::vector<std::string> chapterPaths(const std::string& bookId, int i) {
    const std::string n = std::to_string(i);
    if (bookId == "utf8") {
        return {"/utf8/" + n + ".html", "/utf8/" + n + "_2.html", "/utf8/" + n + "_3.html"};
    }
    if (bookId == "gbk") {
        return {"/gbk/1002/" + n + ".html"};
    }
    if (bookId == "seq") {
        return {"/seq/c/" + n + "_1.html", "/seq/c/" + n + "_2.html"};
    }
    return {"/" + bookId + "/" + n + ".html"};
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

const DemoBook* findBook(const DemoSite& site, const std::string& id) {
    for (const auto& book : site.books()) {
        if (book.id == id) {
            return &book;
        }
    }
    return nullptr;
}

TEST(DemoSite, EveryBookIsServedInItsOwnEncoding) {
    DemoSite site(DemoOptions{0, 0, 5});
    ASSERT_GT(site.start(), 0);
    const std::map<std::string, std::string> detected = {
        {"utf8", "UTF-8"}, {"gbk", "GB18030"}, {"seq", "UTF-8"}, {"pic", "UTF-8"}, {"big", "UTF-8"}};
    ASSERT_EQ(site.books().size(), detected.size());
    for (const auto& book : site.books()) {
        SCOPED_TRACE(book.id);
        auto toc = getHtmlRequests(site.url(book.tocPath), 5, 0);
        ASSERT_TRUE(isGoodResponse(toc));
        EXPECT_EQ(getSiteCode(toc), detected.at(book.id));
        // The bytes really are in the book's encoding, not just labelled so.
        auto strict = decodeStrict(toc->body, book.code);
        ASSERT_TRUE(strict.ok());
        EXPECT_NE(strict->find(book.name), std::string::npos);
        EXPECT_NE(strict->find(book.chapterTitles.front()), std::string::npos);
        if (book.code == "GBK") {
            EXPECT_NE(toc->body.find("<meta charset=\"gbk\">"), std::string::npos);
            EXPECT_EQ(toc->body.find(book.name), std::string::npos);  // not UTF-8 bytes
        }
    }
}

TEST(DemoSite, ChapterPagesHoldTheExpectedTextAndTheAdvertising) {
    DemoSite site(DemoOptions{0, 0, 3});
    ASSERT_GT(site.start(), 0);
    for (const auto& book : site.books()) {
        const int count = static_cast<int>(book.chapterTitles.size());
        for (int index : {0, count - 1}) {
            SCOPED_TRACE(book.id + " chapter " + std::to_string(index + 1));
            std::string pages;
            const auto paths = chapterPaths(book.id, index + 1);
            for (std::size_t p = 0; p < paths.size(); ++p) {
                auto res = getHtmlRequests(site.url(paths[p]), 5, 0);
                ASSERT_TRUE(isGoodResponse(res)) << paths[p];
                const std::string html = getHtmlContent(*res, 1, book.code);
                EXPECT_NE(html.find(book.chapterTitles[index]), std::string::npos);
                // "Go on" stands on every page but the last one of a chapter.
                EXPECT_EQ(html.find("本章未完") != std::string::npos, p + 1 < paths.size()) << paths[p];
                pages += html;
            }
            const std::string text = site.chapterText(book.id, index);
            ASSERT_FALSE(text.empty());
            std::size_t at = 0;
            for (const auto& line : splitLines(text)) {
                ASSERT_FALSE(line.empty());
                at = pages.find(line, at);
                ASSERT_NE(at, std::string::npos) << line;  // present, and in order
            }
            EXPECT_EQ(text.find("demo-novel"), std::string::npos);
            EXPECT_EQ(text.find("本章未完"), std::string::npos);
        }
    }
    EXPECT_TRUE(site.chapterText("utf8", 6).empty());
    EXPECT_TRUE(site.chapterText("none", 0).empty());
}

TEST(DemoSite, PagingEndsAsDocumented) {
    DemoSite site;
    ASSERT_GT(site.start(), 0);
    struct Case {
        std::string path;
        long status;
    };
    for (const auto& c :
         {Case{"/gbk/1002_2.html", 200}, Case{"/gbk/1002_3.html", 200}, Case{"/gbk/1002_4.html", 404},
          Case{"/utf8/1_4.html", 404}, Case{"/seq/list/2.html", 200}, Case{"/big/index.html", 404}}) {
        auto res = getHtmlRequests(site.url(c.path), 5, 0);
        ASSERT_TRUE(res.has_value()) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
        if (c.status == 404) {
            EXPECT_EQ(res->body.find("href=\"/gbk/1002/"), std::string::npos);
        }
    }
    // Past its end the sequence book answers its first page again.
    auto first = getHtmlRequests(site.url("/seq/list/1.html"), 5, 0);
    auto third = getHtmlRequests(site.url("/seq/list/3.html"), 5, 0);
    ASSERT_TRUE(first && third);
    EXPECT_EQ(first->body, third->body);
    const DemoBook* gbk = findBook(site, "gbk");
    ASSERT_NE(gbk, nullptr);
    EXPECT_EQ(gbk->chapterTitles.size(), 13u);
    EXPECT_EQ(gbk->chapterTitles[9], "第十章 长街");
}

TEST(DemoSite, FailureSwitchAnswersEveryNthRequestWith500) {
    DemoSite site(DemoOptions{0, 3, 0});
    ASSERT_GT(site.start(), 0);
    std::vector<long> statuses;
    for (int i = 0; i < 6; ++i) {
        auto res = getHtmlRequests(site.url("/utf8/index.html"), 5, 3);
        ASSERT_TRUE(res.has_value());
        statuses.push_back(res->status);
    }
    EXPECT_EQ(statuses, (std::vector<long>{200, 200, 500, 200, 200, 500}));
    EXPECT_EQ(site.requestCount(), 6);  // an error status is not retried
}

// Two sites on one port would mix their answers: the second refuses to start.
TEST(DemoSite, APortAlreadyServedIsRefused) {
    DemoSite first;
    const int port = first.start();
    ASSERT_GT(port, 0);
    DemoSite second;
    EXPECT_EQ(second.start(port), -1);
    auto res = getHtmlRequests(first.url("/utf8/index.html"), 5, 1);
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(first.requestCount(), 1);
}

// Compressing a small page costs the site more than the program spends on it, so a benchmark at no
// latency would measure the site: it answers plainly unless asked to compress.
TEST(DemoSite, RepliesAreCompressedOnlyWithTheSwitch) {
    std::vector<std::string> fetched;
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        DemoOptions options{0, 0, 3};
        options.compress = compress;
        DemoSite site(options);
        const int port = site.start();
        ASSERT_GT(port, 0);
        httplib::Client client("127.0.0.1", port);
        client.set_decompress(false);
        auto res = client.Get("/big/1.html", {{"Accept-Encoding", "br, gzip"}});
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        const std::string encoding = res->get_header_value("Content-Encoding");
        if (compress) {
            EXPECT_TRUE(encoding == "br" || encoding == "gzip") << encoding;
            EXPECT_EQ(res->body.find("<html"), std::string::npos);
        } else {
            EXPECT_EQ(encoding, "");
            EXPECT_NE(res->body.find("<html"), std::string::npos);
        }
        auto page = getHtmlRequests(site.url("/big/1.html"), 5, 1);
        ASSERT_TRUE(page.has_value());
        fetched.push_back(getHtmlContent(*page, 1, "UTF-8"));
    }
    // What the program fetches reads the same either way.
    ASSERT_EQ(fetched.size(), 2u);
    EXPECT_NE(fetched[0].find("<html"), std::string::npos);
    EXPECT_EQ(fetched[0], fetched[1]);
}

TEST(DemoSite, BigBookHasTheAskedNumberOfChapters) {
    DemoSite site(DemoOptions{0, 0, 40});
    ASSERT_GT(site.start(), 0);
    const DemoBook* big = findBook(site, "big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->chapterTitles.size(), 40u);
    EXPECT_EQ(getHtmlRequests(site.url("/big/40.html"), 5, 0)->status, 200);
    EXPECT_EQ(getHtmlRequests(site.url("/big/41.html"), 5, 0)->status, 404);
    site.stop();
    EXPECT_FALSE(getHtmlRequests(site.url("/big/1.html"), 2, 0).has_value());
}

// Non-blank lines without their leading blanks.
std::string textLines(const std::vector<std::string>& pages) {
    std::string out;
    for (const auto& page : pages) {
        for (auto line : splitLines(page)) {
            line.erase(0, line.find_first_not_of(" \t\r"));
            while (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.empty()) {
                continue;
            }
            if (!out.empty()) {
                out += '\n';
            }
            out += line;
        }
    }
    return out;
}

// Each book's own rules, as a user would enter them, read the whole book; 剑影江湖's encoding is
// detected.
TEST(DemoSite, EachBooksOwnRulesReadIt) {
    DemoSite site(DemoOptions{0, 0, 4});
    ASSERT_GT(site.start(), 0);
    for (const auto& book : site.books()) {
        SCOPED_TRACE(book.id);
        const RuleSet r = test::demoRuleSet(book);
        const std::string code = book.id == "gbk" ? "自动检测" : book.code;
        auto dir =
            getPageChapterHyperlinks(site.url(book.tocPath), code, r.DirPage, r.DirPageModel, r.DirPageUrl,
                                     r.DirModel, r.DirTagName, r.DirAttrName, r.DirAttrValue, r.DirRegular,
                                     nullptr, 5, 0, r.BookNameTag, r.BookNameAttr, r.BookNameValue);
        EXPECT_EQ(dir.bookName, book.name);
        std::vector<std::string> names, urls;
        for (const auto& page : dir.pages) {
            names.insert(names.end(), page.names.begin(), page.names.end());
            urls.insert(urls.end(), page.urls.begin(), page.urls.end());
        }
        ASSERT_EQ(names, book.chapterTitles);
        for (std::size_t i = 0; i < urls.size(); ++i) {
            auto texts = getChapterTexts(urls[i], dir.code, r.ContentModel, r.ContentTagName,
                                         r.ContentAttrName, r.ContentAttrValue, r.ContentPage > 1,
                                         r.PageModel, r.ContentPage, r.PageUrl, r.TrimModel, r.DelAhead,
                                         r.DelBehind, r.CleanAd1, r.CleanAd2, r.AdRegular, 5, 0);
            EXPECT_TRUE(texts.failed.empty()) << urls[i];
            EXPECT_EQ(textLines(texts.texts), site.chapterText(book.id, static_cast<int>(i))) << urls[i];
        }
    }
}

// Every book names all 24 rule keys once, so nothing it reads by depends on a default.
TEST(DemoSite, EachBookNamesEveryRuleKeyOnce) {
    for (const auto& book : demo::demoBooks(1)) {
        SCOPED_TRACE(book.id);
        std::map<std::string, int> seen;
        for (const auto& [key, value] : book.rules) {
            EXPECT_NE(findRuleKey(key), nullptr) << key;
            ++seen[key];
        }
        EXPECT_EQ(seen.size(), STRS_RULES_DEFINE_NAMES.size());
        for (const auto& [key, count] : seen) {
            EXPECT_EQ(count, 1) << key;
        }
    }
}

}  // namespace
}  // namespace tomewick

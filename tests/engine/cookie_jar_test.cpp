#include "engine/cookie_jar.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/fetch.h"
#include "support/http_server.h"

namespace tomewick {
namespace {

struct CookieCase {
    const char* name;
    std::string text;
    bool ok;
    std::size_t count;
};

TEST(CookiesTxt, WhatBrowserExtensionsWriteIsRead) {
    const std::vector<CookieCase> cases = {
        {"one line", ".example.com\tTRUE\t/\tFALSE\t1893456000\tsid\tabc", true, 1},
        {"header, comment, blank, CR LF",
         "# Netscape HTTP Cookie File\r\n# by an extension\r\n\r\nexample.com\tFALSE\t/b\tTRUE\t0\ta\t1\r\n",
         true, 1},
        {"HttpOnly", "#HttpOnly_.example.com\tTRUE\t/\tFALSE\t0\tsid\tx\n", true, 1},
        {"fractional expiry", "example.com\tFALSE\t/\tFALSE\t1893456000.5\ta\t1\n", true, 1},
        {"empty value", "example.com\tFALSE\t/\tFALSE\t0\ta\t\n", true, 1},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "example.com\tFALSE\t/\tFALSE\t0\ta\t1\nb.test\tFALSE\t/\tFALSE\t0\tb\t2",
         true, 2},
        {"six fields", "example.com\tFALSE\t/\tFALSE\t0\ta\n", false, 0},
        {"blanks for tabs", "example.com FALSE / FALSE 0 a 1\n", false, 0},
        {"bad flag", "example.com\tYES\t/\tFALSE\t0\ta\t1\n", false, 0},
        {"bad expiry", "example.com\tFALSE\t/\tFALSE\tsoon\ta\t1\n", false, 0},
        {"control character",
         std::string("example.com\tFALSE\t/\tFALSE\t0\ta\t1\x01"
                     "2\n"),
         false, 0},
        {"only comments", "# Netscape HTTP Cookie File\n", false, 0},
        {"not a cookie file", "<html><body>hello</body></html>", false, 0},
    };
    for (const CookieCase& c : cases) {
        auto cookies = parseCookiesTxt(c.text);
        EXPECT_EQ(cookies.ok(), c.ok) << c.name << ": " << (cookies ? "" : cookies.error());
        if (cookies && c.ok) {
            EXPECT_EQ(cookies->size(), c.count) << c.name;
        }
    }
    auto bad = parseCookiesTxt("# c\nexample.com\tFALSE\t/\tFALSE\t0\ta\t1\nbroken\n");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("第3行"), std::string::npos) << bad.error();
}

TEST(CookiesTxt, WrittenFileReadsBack) {
    auto cookies = parseCookiesTxt(
        "#HttpOnly_.a.test\tTRUE\t/\tTRUE\t1893456000\tsid\tv=1\nb.test\tFALSE\t/x\tFALSE\t0\tk\t\n");
    ASSERT_TRUE(cookies.ok());
    EXPECT_TRUE((*cookies)[0].httpOnly);
    EXPECT_TRUE((*cookies)[0].secure);
    EXPECT_EQ((*cookies)[0].value, "v=1");
    EXPECT_EQ(parseCookiesTxt(cookiesTxt(*cookies)).valueOr({}), *cookies);
}

TEST(CookieJar, LaterCookiesOfTheSameNameReplaceEarlierOnes) {
    CookieJar jar({{"a.test", false, "/", false, 0, "sid", "old", false}});
    jar.merge({"a.test\tFALSE\t/\tFALSE\t0\tsid\tnew", "a.test\tFALSE\t/\tFALSE\t0\tseen\t1", "junk"});
    const auto cookies = jar.cookies();
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies[0].value, "new");
    EXPECT_EQ(cookies[1].name, "seen");
}

// A site that sets a cookie on its first page and wants it on the next, and a page for the user's own.
TEST(FetchContext, TheTasksCookiesGoWithItsRequestsAndWhatTheSiteSetsStays) {
    test::HttpServer server;
    server.server().Get("/first", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "visited=yes; Path=/");
        res.set_content("first", "text/plain");
    });
    server.server().Get("/next", [](const httplib::Request& req, httplib::Response& res) {
        res.status = req.get_header_value("Cookie").find("visited=yes") != std::string::npos ? 200 : 403;
        res.set_content("next", "text/plain");
    });
    server.server().Get("/mine", [](const httplib::Request& req, httplib::Response& res) {
        res.status = req.get_header_value("Cookie").find("login=42") != std::string::npos ? 200 : 403;
        res.set_content("mine", "text/plain");
    });
    server.start();

    // Without a jar nothing is kept from one fetch to the next.
    ASSERT_TRUE(isGoodResponse(getHtmlRequests(server.url("/first"), 5, 0)));
    EXPECT_EQ(getHtmlRequests(server.url("/next"), 5, 0)->status, 403);
    EXPECT_EQ(getHtmlRequests(server.url("/mine"), 5, 0)->status, 403);

    FetchContext context;
    context.cookies = std::make_shared<CookieJar>(
        std::vector<Cookie>{{"127.0.0.1", false, "/", false, 0, "login", "42", false}});
    {
        FetchContextScope scope(&context);
        EXPECT_EQ(getHtmlRequests(server.url("/mine"), 5, 0)->status, 200);
        ASSERT_TRUE(isGoodResponse(getHtmlRequests(server.url("/first"), 5, 0)));
        // Another thread of the same task has them too.
        long status = 0;
        std::thread([&] {
            FetchContextScope inner(&context);
            status = getHtmlRequests(server.url("/next"), 5, 0)->status;
        }).join();
        EXPECT_EQ(status, 200);
    }
    EXPECT_EQ(context.cookies->size(), 2u);
    // And the thread's handle keeps none of them for work without the jar.
    EXPECT_EQ(getHtmlRequests(server.url("/mine"), 5, 0)->status, 403);
}

}  // namespace
}  // namespace tomewick

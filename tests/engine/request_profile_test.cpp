#include "engine/request_profile.h"

#include <gtest/gtest.h>

#include "engine/constants.h"
#include "engine/fetch.h"
#include "support/http_proxy.h"
#include "support/http_server.h"

namespace tomewick {
namespace {

struct HeaderCase {
    const char* name;
    std::string line;
    bool ok;
    std::string headerName, headerValue;
};

TEST(RequestProfile, HeaderLinesAreCheckedSoNoneCanAddALineOfItsOwn) {
    const std::vector<HeaderCase> cases = {
        {"plain", "X-Requested-With: XMLHttpRequest", true, "X-Requested-With", "XMLHttpRequest"},
        {"blanks around", "  Accept-Language :  zh-CN,zh;q=0.9  ", true, "Accept-Language", "zh-CN,zh;q=0.9"},
        {"colon in value", "Referer: http://a.test:8080/b", true, "Referer", "http://a.test:8080/b"},
        {"empty value", "X-Empty:", true, "X-Empty", ""},
        {"no colon", "X-Nothing", false, "", ""},
        {"no name", ": value", false, "", ""},
        {"blank in name", "X Bad: 1", false, "", ""},
        {"CR LF injection", std::string("X-A: 1\r\nX-Injected: 2"), false, "", ""},
        {"LF injection", std::string("X-A: 1\nHost: evil.test"), false, "", ""},
        {"NUL in value",
         std::string("X-A: 1\0"
                     "2",
                     8),
         false, "", ""},
        {"Host", "Host: evil.test", false, "", ""},
        {"Content-Length", "content-length: 5", false, "", ""},
        {"Cookie belongs to the cookie file", "Cookie: a=1", false, "", ""},
    };
    for (const HeaderCase& c : cases) {
        auto header = parseHeaderLine(c.line);
        EXPECT_EQ(header.ok(), c.ok) << c.name << ": " << (header ? "" : header.error());
        if (header && c.ok) {
            EXPECT_EQ(header->name, c.headerName) << c.name;
            EXPECT_EQ(header->value, c.headerValue) << c.name;
        }
    }
}

TEST(RequestProfile, HeaderTextReadsBackAndNamesTheBadLine) {
    auto headers = parseHeaderLines("X-A: 1\n\nAccept: text/html\n");
    ASSERT_TRUE(headers.ok()) << headers.error();
    ASSERT_EQ(headers->size(), 2u);
    EXPECT_EQ(headerLines(*headers), "X-A: 1\nAccept: text/html");
    EXPECT_EQ(parseHeaderLines(headerLines(*headers)).valueOr({}), *headers);
    auto bad = parseHeaderLines("X-A: 1\nHost: b");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("第2行"), std::string::npos) << bad.error();
    EXPECT_TRUE(parseHeaderLines("").ok());
}

TEST(RequestProfile, ProxySchemes) {
    for (const char* good : {"", "http://127.0.0.1:3128", "https://proxy.test", "socks5://127.0.0.1:1080",
                             "SOCKS5H://proxy.test:1080"}) {
        EXPECT_TRUE(checkProxy(good).ok()) << good;
    }
    for (const char* bad : {"127.0.0.1:3128", "ftp://proxy.test", "http://", "http:// x", "socks4://a.test",
                            "http://a.test\r\nX: 1"}) {
        EXPECT_FALSE(checkProxy(bad).ok()) << bad;
    }
}

TEST(RequestProfile, RefererOfTheContentsPageIsSentForEveryOtherPage) {
    RequestProfile profile;
    profile.referer = std::string(STR_REFERER_CONTENTS);
    EXPECT_EQ(refererFor(profile, "http://a.test/b/1.html", "http://a.test/b/"), "http://a.test/b/");
    EXPECT_EQ(refererFor(profile, "http://a.test/b/", "http://a.test/b/"), "");
    profile.referer = "http://a.test/";
    EXPECT_EQ(refererFor(profile, "http://a.test/b/1.html", "http://a.test/b/"), "http://a.test/");
    profile.referer.clear();
    EXPECT_EQ(refererFor(profile, "http://a.test/b/1.html", "http://a.test/b/"), "");
}

TEST(RequestProfile, GivenHeadersReplaceThoseOfTheSameName) {
    RequestProfile profile;
    addRequestHeader(profile, {"user-agent", "Reader/1"});
    addRequestHeader(profile, {"REFERER", "http://a.test/"});
    addRequestHeader(profile, {"X-A", "1"});
    addRequestHeader(profile, {"x-a", "2"});
    EXPECT_EQ(profile.userAgent, "Reader/1");
    EXPECT_EQ(profile.referer, "http://a.test/");
    ASSERT_EQ(profile.headers.size(), 1u);
    EXPECT_EQ(profile.headers[0].value, "2");
}

// What the server saw of the request.
struct Seen {
    std::string userAgent, referer, extra;
};

TEST(FetchContext, ThePagesOfAThreadAreAskedWithItsContext) {
    test::HttpServer server;
    Seen seen;
    server.server().Get("/p", [&seen](const httplib::Request& req, httplib::Response& res) {
        seen = {req.get_header_value("User-Agent"), req.get_header_value("Referer"),
                req.get_header_value("X-Reader")};
        res.set_content("<html><body>ok</body></html>", "text/html");
    });
    server.start();

    ASSERT_TRUE(getHtmlRequests(server.url("/p"), 5, 0).has_value());
    EXPECT_EQ(seen.userAgent, STR_USER_AGENT);
    EXPECT_EQ(seen.referer, "");

    FetchContext context;
    context.profile.userAgent = "Mozilla/5.0 (X11; Linux x86_64) Reader";
    context.profile.referer = std::string(STR_REFERER_CONTENTS);
    context.profile.headers = {{"X-Reader", "yes"}};
    context.contentsUrl = server.url("/index.html");
    {
        FetchContextScope scope(&context);
        ASSERT_TRUE(getHtmlRequests(server.url("/p"), 5, 0).has_value());
    }
    EXPECT_EQ(seen.userAgent, context.profile.userAgent);
    EXPECT_EQ(seen.referer, context.contentsUrl);
    EXPECT_EQ(seen.extra, "yes");

    // Out of the scope the plain request again.
    ASSERT_TRUE(getHtmlRequests(server.url("/p"), 5, 0).has_value());
    EXPECT_EQ(seen.extra, "");
}

TEST(FetchContext, TheProxyCarriesEveryFetch) {
    test::HttpServer server;
    server.server().Get("/book/1.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><div id=\"content\">第一章</div></body></html>",
                        "text/html; charset=utf-8");
    });
    server.start();
    test::HttpProxy proxy;
    ASSERT_TRUE(proxy.start());

    FetchContext context;
    context.profile.proxy = proxy.url();
    FetchContextScope scope(&context);
    auto res = getHtmlRequests(server.url("/book/1.html"), 5, 0);
    ASSERT_TRUE(isGoodResponse(res));
    EXPECT_NE(res->body.find("第一章"), std::string::npos);
    EXPECT_EQ(proxy.forwarded(), 1);
    ASSERT_EQ(proxy.targets().size(), 1u);
    EXPECT_EQ(proxy.targets()[0], server.url("/book/1.html"));
    EXPECT_EQ(server.requestCount(), 1);
}

TEST(FetchContext, AProxyThatIsNotThereFailsTheFetch) {
    std::string dead;
    {
        test::HttpProxy proxy;
        ASSERT_TRUE(proxy.start());
        dead = proxy.url();
    }
    test::HttpServer server;
    server.server().Get(
        "/", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    server.start();
    FetchContext context;
    context.profile.proxy = dead;
    FetchContextScope scope(&context);
    EXPECT_FALSE(getHtmlRequests(server.url("/"), 5, 0).has_value());
    EXPECT_EQ(server.requestCount(), 0);
}

}  // namespace
}  // namespace tomewick

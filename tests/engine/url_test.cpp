#include "engine/url.h"

#include <gtest/gtest.h>

namespace tomewick {
namespace {

struct LinkCase {
    const char* link;
    const char* base;
    const char* expected;
};

class WholeUrl : public testing::TestWithParam<LinkCase> {};

TEST_P(WholeUrl, MakesLinkAbsolute) {
    const auto& c = GetParam();
    EXPECT_EQ(getWholeURL(c.link, c.base), c.expected) << c.link << " on " << c.base;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WholeUrl,
    testing::Values(LinkCase{"345.html", "http://h/book/12/", "http://h/book/12/345.html"},
                    LinkCase{"345.html", "http://h/book/12/index.html", "http://h/book/12/345.html"},
                    LinkCase{"345.html", "http://h/book/12", "http://h/book/12/345.html"},
                    LinkCase{"345.html", "http://h/book/list.aspx", "http://h/book/list.aspx/345.html"},
                    LinkCase{"/book/12/345.html", "http://h/book/12/", "http://h/book/12/345.html"},
                    LinkCase{"//m.h/12/345.html", "https://h/book/12/", "https://m.h/12/345.html"},
                    LinkCase{"//m.h/12/345.html", "h/book/12/", "http://m.h/12/345.html"},
                    LinkCase{"m.h.x/12/345.html", "http://h/book/", "http://m.h.x/12/345.html"},
                    LinkCase{"m.h.x/12/345.html", "HTTPS://h/book/", "HTTPS://m.h.x/12/345.html"},
                    LinkCase{"https://h/a.html", "http://h/book/", "https://h/a.html"},
                    LinkCase{"HTTP://H/a.html", "http://h/book/", "HTTP://H/a.html"},
                    LinkCase{"/", "http://h/book/", "http://h"}, LinkCase{"", "http://h/book/", ""},
                    LinkCase{"/x.html", "", "http://x.html"},
                    // Dot segments are resolved as a browser does, not read as a host name.
                    LinkCase{"./345.html", "http://h/book/12/", "http://h/book/12/345.html"},
                    LinkCase{"../345.html", "http://h/book/12/index.html", "http://h/book/345.html"},
                    LinkCase{"../../../345.html", "http://h/book/12/", "http://h/345.html"},
                    LinkCase{"./a/../b.html?p=1.2", "https://h:8080/x/y.html?q=1",
                             "https://h:8080/x/b.html?p=1.2"},
                    LinkCase{"..", "http://h/book/12/", "http://h/book/"},
                    LinkCase{"./", "http://h", "http://h/"},
                    // Blanks around a link and line ends inside it are not part of the address.
                    LinkCase{" 345.html ", "http://h/book/12/", "http://h/book/12/345.html"},
                    LinkCase{"\r\n\t/book/12/\n345.html\n", "http://h/b/", "http://h/book/12/345.html"},
                    LinkCase{"  http://h/a.html\t", "http://h/b/", "http://h/a.html"},
                    LinkCase{" \n ", "http://h/b/", ""}));

struct DomainCase {
    const char* url;
    int hold;
    const char* expected;
};

class Domain : public testing::TestWithParam<DomainCase> {};

TEST_P(Domain, TakesSchemeAndHost) {
    const auto& c = GetParam();
    EXPECT_EQ(getDomainFromeUrl(c.url, c.hold), c.expected) << c.url << " hold " << c.hold;
}

INSTANTIATE_TEST_SUITE_P(Table, Domain,
                         testing::Values(DomainCase{"https://h/a/b.html", 1, "https://h"},
                                         DomainCase{"https://h/a/b.html", 0, "h"},
                                         DomainCase{"h/a/b.html", 1, "http://h"},
                                         DomainCase{"h/a/b.html", 0, "h"}, DomainCase{"HTTP://H/a", 0, "H"},
                                         DomainCase{"HTTP://H/a", 1, "HTTP://H"},
                                         DomainCase{"http://u@h:81?x=1", 1, "http://u@h:81?x=1"},
                                         DomainCase{"http://h^x/y", 0, "h"},
                                         DomainCase{"http:h/a", 1, "http://h"},
                                         DomainCase{"https:/h/a", 0, "h"}, DomainCase{"http:", 1, "http://"},
                                         DomainCase{"", 1, "http://"}, DomainCase{"", 0, ""}));

struct JoinCase {
    const char* url;
    const char* path;
    const char* expected;
};

class Join : public testing::TestWithParam<JoinCase> {};

TEST_P(Join, JoinsBaseAndPath) {
    const auto& c = GetParam();
    EXPECT_EQ(joinURL(c.url, c.path), c.expected) << c.url << " + " << c.path;
}

INSTANTIATE_TEST_SUITE_P(Table, Join,
                         testing::Values(JoinCase{"http://h/book/12/", "", "http://h/book/12"},
                                         JoinCase{"http://h/book/12/", "1.html", "http://h/book/12/1.html"},
                                         JoinCase{"http://h/a/i.htm", "1.html", "http://h/a/1.html"},
                                         JoinCase{"http://h/a/i.php", "1.html", "http://h/a/1.html"},
                                         JoinCase{"http://h/a/i.asp", "1.html", "http://h/a/1.html"},
                                         // Letter case counts for the page endings.
                                         JoinCase{"http://h/a/i.HTML", "1.html", "http://h/a/i.HTML/1.html"},
                                         JoinCase{"http://h/a/i.shtml", "1", "http://h/a/i.shtml/1"},
                                         JoinCase{"http://h/a/?p=2", "1", "http://h/a/?p=2/1"},
                                         JoinCase{"http://h/a/i.html", "/b/1.html", "http://h/b/1.html"},
                                         JoinCase{"http://h.html", "1.html", "http://h.html/1.html"},
                                         JoinCase{"", "1.html", "/1.html"}, JoinCase{"", "", ""}));

// Any text in, some text out: nothing here may fail or read out of bounds.
TEST(UrlOddText, NeverFails) {
    const char* odd[] = {"",
                         "/",
                         "//",
                         "///",
                         "http:",
                         "https://",
                         "HTTP:/",
                         "..",
                         "./",
                         ".",
                         "../..",
                         "^",
                         "http://^",
                         "a.b.c",
                         "?",
                         "#",
                         ".html",
                         "/.html",
                         "http://h/.html",
                         "x/../../..",
                         "\xFF\xFE",
                         "http://h?a/b"};
    for (const char* a : odd) {
        for (const char* b : odd) {
            const std::string whole = getWholeURL(a, b);
            const std::string joined = joinURL(a, b);
            EXPECT_LE(joined.size(), std::string(a).size() + std::string(b).size() + 8) << a << " + " << b;
            if (std::string(a).empty()) {
                EXPECT_TRUE(whole.empty());
            }
        }
        getDomainFromeUrl(a, 0);
        getDomainFromeUrl(a, 1);
    }
}

}  // namespace
}  // namespace tomewick

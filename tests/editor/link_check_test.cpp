#include "editor/link_check.h"

#include <gtest/gtest.h>

namespace tomewick {
namespace {

TEST(LinkCheckTest, LinksNoCaptureCanFetch) {
    const LinkScope scope{
        {"http://www.novel.test/book/12/index.html", "http://www.novel.test/book/12/index_2.html"}, 0, ""};
    struct Case {
        const char* url;
        bool unreachable;
    };
    const std::vector<Case> cases = {
        {"http://www.novel.test/book/12/1.html", false},
        {"https://www.novel.test/book/12/2.html", false},
        {"http://www.novel.test/book/12/3.html#top", false},  // a fragment on a chapter page is fine
        {"http://m.novel.test/book/12/4.html", false},        // same site, other subdomain
        {"http://novel.test/book/12/5.html", false},
        {"HTTP://WWW.NOVEL.TEST:8080/book/12/6.html", false},
        {"http://www.novel.test/book/12/javascript:void(0)", true},  // how href="javascript:…" resolves
        {"http://www.novel.test/book/12/JavaScript:;", true},
        {"http://www.novel.test/book/12/mailto:me@novel.test", true},
        {"http://www.novel.test/book/12/#", true},  // href="#"
        {"http://www.novel.test/book/12/index.html#comments", true},
        {"http://www.novel.test/book/12/index_2.html#", true},
        {"ftp://www.novel.test/book/12/7.html", true},
        {"http://ads.example.test/go.html", true},
        {"http://127.0.0.1/book/12/8.html", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isUnreachableLink(c.url, scope), c.unreachable) << c.url;
    }
}

TEST(LinkCheckTest, ALinkKeywordNamingTheHostAllowsIt) {
    LinkScope scope{{"http://127.0.0.1:8808/book/index.html"}, 4, "mirror\\.test/read"};
    EXPECT_FALSE(isUnreachableLink("http://mirror.test/read/1.html", scope));
    EXPECT_TRUE(isUnreachableLink("http://other.test/read/1.html", scope));
    scope.dirModel = 3;
    EXPECT_TRUE(isUnreachableLink("http://mirror.test/read/1.html", scope));
    // Addresses by number are compared whole: another address is another server.
    EXPECT_FALSE(isUnreachableLink("http://127.0.0.1:9000/book/2.html", scope));
    EXPECT_TRUE(isUnreachableLink("http://127.0.0.2/book/2.html", scope));
}

TEST(LinkCheckTest, MarksStayWithTheirRows) {
    ChapterList list(std::vector<ChapterItem>{{"a", "http://h.test/1.html"},
                                              {"b", "http://h.test/javascript:void(0)"},
                                              {"c", "http://h.test/3.html"}});
    EXPECT_EQ(markUnreachableLinks(list, LinkScope{{"http://h.test/index.html"}, 0, ""}), 1u);
    list.setSelected(1, true);
    list.moveTop();
    list.clearMarks();
    EXPECT_TRUE(list[0].unreachable);
    EXPECT_EQ(list.tag(0), RowTag::ErrOdd);
    EXPECT_EQ(list.deleteUnreachable(), 1u);
    EXPECT_EQ(list.size(), 2u);
}

}  // namespace
}  // namespace tomewick

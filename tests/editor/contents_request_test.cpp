#include "editor/contents_request.h"

#include <gtest/gtest.h>

#include "demo_site/demo_site.h"
#include "support/demo_rules.h"

namespace tomewick {
namespace {

// Every field comes from its own rule, by name: a rule list whose values all differ shows a swap.
TEST(ContentsRequestTest, EachFieldComesFromItsOwnRule) {
    RuleSet rules;
    rules.DirModel = 4;
    rules.DirTagName = "li";
    rules.DirAttrName = "class";
    rules.DirAttrValue = "chapter";
    rules.DirRegular = 1;
    rules.BookNameTag = "div";
    rules.BookNameAttr = "id";
    rules.BookNameValue = "info";
    rules.DirPage = 7;
    rules.DirPageModel = 1;
    rules.DirPageUrl = "_p";
    const RuleList list = makeRuleList(rules, "GBK", "BIG5");

    struct Case {
        const char* name;
        bool readBookName;
        const char* bookTag;
        const char* bookAttr;
        const char* bookValue;
    };
    const Case cases[] = {
        {"first load reads the book name", true, "div", "id", "info"},
        {"a refresh does not", false, "", "", ""},
    };
    for (const Case& c : cases) {
        const ContentsRequest r = makeContentsRequest("http://127.0.0.1/b/", list, c.readBookName, 9, 2);
        EXPECT_EQ(r.url, "http://127.0.0.1/b/") << c.name;
        EXPECT_EQ(r.code, "GBK") << c.name;
        EXPECT_EQ(r.pageCount, 7) << c.name;
        EXPECT_EQ(r.pageModel, 1) << c.name;
        EXPECT_EQ(r.pageUrl, "_p") << c.name;
        EXPECT_EQ(r.model, 4) << c.name;
        EXPECT_EQ(r.tagName, "li") << c.name;
        EXPECT_EQ(r.attrName, "class") << c.name;
        EXPECT_EQ(r.attrValue, "chapter") << c.name;
        EXPECT_EQ(r.regular, 1) << c.name;
        EXPECT_EQ(r.bookTag, c.bookTag) << c.name;
        EXPECT_EQ(r.bookAttr, c.bookAttr) << c.name;
        EXPECT_EQ(r.bookValue, c.bookValue) << c.name;
        EXPECT_EQ(r.timeout, 9) << c.name;
        EXPECT_EQ(r.tries, 2) << c.name;
    }
    EXPECT_EQ(ruleText(list[INT_RULE_LIST_CHAPTER_CODE]), "BIG5");
}

// The request walks a real contents over three pages on 127.0.0.1 and names the book.
TEST(ContentsRequestTest, WalksThePagedContentsOfTheDemoSite) {
    demo::DemoSite site;
    ASSERT_GT(site.start(), 0);
    const demo::DemoBook& book = test::demoBook("gbk");
    RuleSet rules = test::demoRuleSet(book);
    rules.DirPage = 3;
    const RuleList list = makeRuleList(rules, "GBK", "同目录页");
    const DirectoryResult result =
        readContents(makeContentsRequest(site.url("/gbk/1002.html"), list, true, 5, 1), nullptr);
    ASSERT_EQ(result.pages.size(), 3u);
    std::size_t links = 0;
    for (const PageLinks& page : result.pages) {
        links += page.urls.size();
    }
    EXPECT_EQ(links, book.chapterTitles.size());
    EXPECT_EQ(result.bookName, "剑影江湖");
    EXPECT_EQ(result.pages.front().names.front(), book.chapterTitles.front());
}

}  // namespace
}  // namespace tomewick

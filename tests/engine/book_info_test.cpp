// The book's information beside its chapter list: the og:novel meta tags, the three optional rules,
// and the rules proposed for a page that has no such tags.

#include <gtest/gtest.h>

#include "demo_site/demo_site.h"
#include "engine/book_info.h"
#include "engine/directory.h"
#include "engine/rule_proposal.h"

namespace tomewick {
namespace {

const char* kTagged =
    "<html><head><meta charset=\"utf-8\"><title>书</title>"
    "<meta property=\"og:novel:book_name\" content=\"山海书\">"
    "<meta property=\"og:novel:author\" content=\"作者：李白\">"
    "<meta property=\"og:novel:category\" content=\" 玄幻 \">"
    "<meta name=\"og:description\" content=\"  第一行\n\n  第二行 \">"
    "<meta property=\"og:image\" content=\"../img/c.jpg\">"
    "</head><body><p class=\"by\">作者：杜甫</p>"
    "<div id=\"pic\"><img src=\"x.gif\" data-src=\"lazy.jpg\"></div></body></html>";

TEST(BookInfoTest, MetaTagsGiveTheBookAndRulesWinWhereTheyFind) {
    struct Case {
        const char* name;
        BookInfoRules rules;
        BookInfo want;
    };
    const std::string base = "http://novel.test/book/1/index.html";
    const Case cases[] = {
        {"meta tags alone",
         {},
         {"李白", "第一行\n第二行", "http://novel.test/book/img/c.jpg", "玄幻", "山海书"}},
        {"an author rule and a cover rule on a lazy image",
         {{"p", "class", "by"}, {}, {"div", "id", "pic"}},
         {"杜甫", "第一行\n第二行", "http://novel.test/book/1/lazy.jpg", "玄幻", "山海书"}},
        {"a rule that finds nothing keeps the tag's value",
         {{"span", "class", "none"}, {"div", "id", "none"}, {"img", "class", "none"}},
         {"李白", "第一行\n第二行", "http://novel.test/book/img/c.jpg", "玄幻", "山海书"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readBookInfo(kTagged, base, c.rules), c.want) << c.name;
    }
}

TEST(BookInfoTest, LineBreaksWrittenAsMarkupInTheDescriptionTagBreakTheLines) {
    // Sites copy the page's own <br/> and <p> into the tag's value; other text with < and > stays.
    const std::pair<const char*, const char*> cases[] = {
        {"第一行。<br/><br/>第二行", "第一行。\n第二行"},
        {"第一行<BR>第二行<br />第三行", "第一行\n第二行\n第三行"},
        {"<p>第一段</p><p>第二段</p>", "第一段\n第二段"},
        {"《书》<不是标签> 1<2", "《书》<不是标签> 1<2"},
    };
    for (const auto& [content, want] : cases) {
        const std::string html = std::string("<html><head><meta property=\"og:description\" content=\"") +
                                 content + "\"></head><body></body></html>";
        EXPECT_EQ(readBookInfo(html, "http://novel.test/", {}).description, want) << content;
    }
}

TEST(BookInfoTest, AuthorLabelsAreTakenOff) {
    const std::pair<const char*, const char*> cases[] = {{"作者：林远", "林远"},
                                                         {"作　者: 林远", "林远"},
                                                         {" 作者/林远 ", "林远"},
                                                         {"林远", "林远"},
                                                         {"作者简介", "作者简介"}};
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(withoutAuthorLabel(text), want) << text;
    }
}

TEST(BookInfoTest, RuleKeysReadAndWriteTheirParts) {
    BookInfoRules rules;
    for (const BookRuleKey& key : STRS_BOOK_RULE_KEYS) {
        EXPECT_TRUE(setBookRule(rules, key.key, std::string(key.key) + "!"));
    }
    EXPECT_EQ(rules.cover.attr, "CoverAttr!");
    EXPECT_EQ(getBookRule(rules, "IntroValue"), "IntroValue!");
    EXPECT_FALSE(setBookRule(rules, "DirModel", "1"));
    EXPECT_EQ(findBookRuleKey("DirModel"), nullptr);
}

// The demo site's illustrated book read twice: its contents page with the tags, and the same page
// without them, where the proposed rules must find the author and the cover the tags would give.
TEST(BookInfoTest, ProposedRulesFindWhatTheTagsWouldGive) {
    demo::DemoSite site;
    ASSERT_GT(site.start(), 0);
    const std::string tagged = site.url("/pic/index.html");
    const DirectoryResult withTags =
        getPageChapterHyperlinks(tagged, "自动检测", 1, 0, "", 0, "dd", "", "", 0, nullptr, 15, 3, "h1");
    EXPECT_EQ(withTags.info.author, "苏墨");
    EXPECT_EQ(withTags.info.category, "游记");
    EXPECT_EQ(withTags.info.description, "一位画师走遍山河，&把见闻画进书里。");
    EXPECT_EQ(withTags.info.cover, site.url("/pic/cover.png"));

    const RuleProposal tagsNeedNoRule = suggestTocRules(tagged);
    ASSERT_TRUE(tagsNeedNoRule.found()) << tagsNeedNoRule.reason;
    EXPECT_FALSE(tagsNeedNoRule.value("AuthorTag")) << tagsNeedNoRule.reason;
    EXPECT_FALSE(tagsNeedNoRule.value("CoverTag")) << tagsNeedNoRule.reason;

    const std::string plain = site.url("/pic/notags.html");
    const RuleProposal proposal = suggestTocRules(plain);
    ASSERT_TRUE(proposal.found()) << proposal.reason;
    BookInfoRules rules;
    for (const auto& [key, value] : proposal.rules) {
        setBookRule(rules, key, value);
    }
    EXPECT_FALSE(rules.author.empty()) << proposal.reason;
    EXPECT_FALSE(rules.cover.empty()) << proposal.reason;
    EXPECT_NE(proposal.reason.find("封面取自"), std::string::npos) << proposal.reason;
    const DirectoryResult read = getPageChapterHyperlinks(plain, "自动检测", 1, 0, "", 0, "dd", "", "", 0,
                                                          nullptr, 15, 3, "h1", "", "", rules);
    EXPECT_EQ(read.info.author, withTags.info.author);
    EXPECT_EQ(read.info.cover, withTags.info.cover);
    EXPECT_EQ(read.info.description, "一位画师走遍山河，把见闻画进书里。");
}

}  // namespace
}  // namespace tomewick

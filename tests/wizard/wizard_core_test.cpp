#include "wizard/ad_expressions.h"
#include "wizard/rule_checks.h"
#include "wizard/rule_proposal_fill.h"
#include "wizard/rule_summary.h"
#include "wizard/search_engines.h"

#include <gtest/gtest.h>

#include <set>

namespace tomewick {
namespace {

TEST(ProposalFill, OnlyTheProposedKeysChange) {
    RuleSet mine;
    mine.ContentAttrValue = "content";
    mine.CleanAd1 = "mine";
    RuleProposal toc;
    toc.rules = {{"DirModel", "4"}, {"DirAttrValue", "/\\d+\\.html"}, {"DirRegular", "1"}, {"DirPage", "0"}};
    toc.reason = "found";
    auto filled = withProposal(mine, toc);
    ASSERT_TRUE(filled) << filled.error();
    EXPECT_EQ(filled->DirModel, 4);
    EXPECT_EQ(filled->DirAttrValue, "/\\d+\\.html");
    EXPECT_EQ(filled->DirPage, 0);
    EXPECT_EQ(filled->ContentAttrValue, "content");
    EXPECT_EQ(filled->CleanAd1, "mine");
}

TEST(ProposalFill, NothingChangesWhenNothingFitsOrAValueIsWrong) {
    RuleProposal none;
    none.reason = "页面中没有成组的章节链接，无法推荐目录规则。";
    auto empty = withProposal(RuleSet{}, none);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), none.reason);
    RuleProposal bad;
    bad.rules = {{"DirTagName", "dd"}, {"DirModel", "x"}};
    EXPECT_FALSE(withProposal(RuleSet{}, bad));
    bad.rules = {{"NoSuchKey", "1"}};
    EXPECT_FALSE(withProposal(RuleSet{}, bad));
}

TEST(SearchTool, EachEngineHasItsOwnPrefixAndTheQueryIsEncoded) {
    std::set<std::string_view> prefixes;
    for (const SearchEngine& engine : STRS_SEARCH_ENGINES) {
        prefixes.insert(engine.prefix);
    }
    EXPECT_EQ(prefixes.size(), STRS_SEARCH_ENGINES.size());
    EXPECT_EQ(STRS_SEARCH_ENGINES[4].name, "Google");
    EXPECT_EQ(searchAddress(4, "a b"), "https://www.google.com/search?q=a%20b");
    // A "&" or "#" in the text stays part of the query instead of ending it.
    EXPECT_EQ(searchAddress(0, "x&y#z"), "https://www.baidu.com/s?wd=x%26y%23z");
    EXPECT_EQ(searchAddress(1, "星"), "https://www.so.com/s?q=%E6%98%9F");
    EXPECT_EQ(searchAddress(5, "x"), "");
}

TEST(SearchTool, QueryTakesAdditionAndThePresetsHostOnly) {
    struct Case {
        const char *text, *addition, *domain, *query;
    } cases[] = {
        {"星河旅人", "", "", "星河旅人"},
        {"星河旅人", "已完结", "", "星河旅人 已完结"},
        {"星河旅人", "", "http://www.demo-novel.test", "星河旅人 site:www.demo-novel.test"},
        {"星河旅人", "免费阅读", "https://m.abc.com", "星河旅人 免费阅读 site:m.abc.com"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buildSearchQuery(c.text, c.addition, c.domain), c.query) << c.domain;
    }
}

TEST(AdExpressions, BuildersTurnALinkIntoAnExpression) {
    struct Case {
        int entry;
        const char* link;
        const char* expression;
    } cases[] = {
        {2, "m.h.x/book/12345.html", "m\\.h\\.x\\/book\\/\\d+\\.html"},
        {3, "m.h.x/12/345.html", "m\\.h\\.x\\/\\d+\\/\\d+\\.html"},
        {4, "m.h.x/ab/cd.html", "m\\.h\\.x\\/ab\\/\\w+\\.html"},
        {2, "a.b/12/345.htm", "a\\.b\\/12\\/\\d+\\.htm"},
        // Every metacharacter of the literal parts is escaped, not only / . ?
        {2, "m.h.x/(ad)+[x]/1.html", "m\\.h\\.x\\/\\(ad\\)\\+\\[x\\]\\/\\d+\\.html"},
        {3, "a?b=1&c=22", "a\\?b=\\d+&c=\\d+"},
    };
    for (const Case& c : cases) {
        const AdExpression built = buildAdExpression(c.entry, c.link);
        EXPECT_EQ(built.refusal, AdExpression::Refusal::None) << c.link;
        EXPECT_EQ(built.expression, c.expression) << c.link;
        EXPECT_EQ(checkAdExpressions(built.expression, "", 1), "") << built.expression;
    }
    EXPECT_EQ(buildAdExpression(0, "").expression, STR_AD_LINK_EXPRESSION);
    EXPECT_EQ(buildAdExpression(1, "").expression, STR_AD_SHORT_LINK_EXPRESSION);
}

TEST(AdExpressions, BuildersRefuseShortOrUnfitLinks) {
    EXPECT_EQ(buildAdExpression(2, "a/1").refusal, AdExpression::Refusal::TooShort);
    EXPECT_EQ(buildAdExpression(2, "星河旅").refusal, AdExpression::Refusal::TooShort);
    EXPECT_EQ(buildAdExpression(2, "abc/def.html").refusal, AdExpression::Refusal::NoDigits);
    EXPECT_EQ(buildAdExpression(3, "abc/def.html").refusal, AdExpression::Refusal::NoDigits);
    EXPECT_EQ(buildAdExpression(4, "./-/.html").refusal, AdExpression::Refusal::NoWordCharacters);
}

TEST(RuleChecks, FieldsNeededByTheModel) {
    struct Case {
        int model;
        const char *tag, *attr, *value;
        int regular;
        const char* message;
    } cases[] = {
        {0, " ", "", "", 0, "@1标签名@1填写不正确！"},
        {0, "dd", "", "", 0, ""},
        {3, "div", "", "x", 0, "@1属性名@1填写不正确！"},
        {2, "", "class", "", 0, "@1值@1填写不正确！"},
        {4, "", "", "", 1, "@1值@1填写不正确！"},
        {4, "", "", "\\d+\\.html", 1, ""},
        // A bad value is a keyword, not a pattern, while "正则" is off.
        {5, "", "", "第(", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkTagRule(c.model, c.tag, c.attr, c.value, c.regular), c.message) << c.model << c.value;
    }
}

TEST(RuleChecks, PatternsThatDoNotCompileAreRefusedWithTheCompilersMessage) {
    const std::string value = checkTagRule(4, "", "", "(\\d+", 1);
    EXPECT_EQ(value.rfind("@1值@1中的正则表达式无法使用：", 0), 0u) << value;
    EXPECT_GT(value.size(), std::string("@1值@1中的正则表达式无法使用：").size());
    EXPECT_NE(checkAdExpressions("[abc", "", 1).find("清除广告1"), std::string::npos);
    EXPECT_NE(checkAdExpressions("ok", "a)", 1).find("清除广告2"), std::string::npos);
    EXPECT_EQ(checkAdExpressions("[abc", "a)", 0), "");
    EXPECT_EQ(checkAdExpressions("", "", 1), "");
}

TEST(RuleChecks, CountsBroughtIntoRange) {
    struct Case {
        const char* text;
        int deleteLines, pageCount;
    } cases[] = {
        {"25", 20, 12}, {"-3", 0, 2},   {"abc", 0, 2},  {"5", 5, 5}, {"1", 1, 2},
        {"13", 13, 13}, {"20", 20, 20}, {"21", 20, 12}, {"", 0, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clampDeleteLines(c.text), c.deleteLines) << c.text;
        EXPECT_EQ(clampChapterPageCount(c.text), c.pageCount) << c.text;
    }
}

std::string lineText(const SummaryLine& line) {
    std::string text = line.label;
    for (const RuleRun& run : line.runs) {
        text += run.text;
    }
    return text;
}

TEST(RuleSummary, LinesByRule) {
    RuleSet r;
    r.DirModel = 4;
    r.DirAttrValue = "\\d+\\.html";
    r.DirRegular = 1;
    r.DirPage = 0;
    r.ContentModel = 3;
    r.ContentTagName = "div";
    r.ContentAttrName = "id";
    r.ContentAttrValue = "content";
    r.CleanAd1 = "ad";
    r.AdRegular = 1;
    const auto lines = ruleSummary(r, "http://127.0.0.1:9/utf8/index.html", true, false);
    EXPECT_EQ(lineText(lines[0]), "参考链接：http://127.0.0.1:9/utf8/index.html");
    EXPECT_EQ(lineText(lines[1]), "域名：http://127.0.0.1:9");
    EXPECT_EQ(lineText(lines[2]), "目录规则：  链接关键字：\\d+\\.html 正则");
    EXPECT_EQ(lineText(lines[3]), "目录分页： 页数：自动 变化方式：插入后缀页 =>_2");
    EXPECT_EQ(lineText(lines[6]), "章节分页： 不分页");
    EXPECT_EQ(lineText(lines[8]), "          删前行数：0 删后行数：0");
    EXPECT_EQ(lineText(lines[9]), "          广告清除1：ad  正则");
    r.DirModel = 3;
    r.DirTagName = "li";
    r.DirAttrName = "class";
    r.DirAttrValue = "chapter";
    EXPECT_EQ(lineText(ruleSummary(r, "x", false, false)[2]),
              "目录规则：  标签名：li 属性名：class 值：chapter");
    EXPECT_EQ(lineText(ruleSummary(r, "x", false, false)[3]), "目录分页： 不分页");
}

TEST(RuleSummary, RequestSettingsLineHoldsWhatIsSet) {
    EXPECT_FALSE(requestSummary(RequestProfile{}).has_value());
    RequestProfile p;
    p.render = RENDER_CHAPTERS;
    p.headers = {{"X-Reader", "night-owl"}, {"Accept-Language", "zh-CN"}};
    p.proxy = "http://127.0.0.1:3128";
    auto line = requestSummary(p);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(lineText(*line), "请求设置： 浏览器渲染：章节页 请求头：2个 代理：http://127.0.0.1:3128");
}

}  // namespace
}  // namespace tomewick

#include "wizard/rule_diagnosis.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace tomewick {
namespace {

const std::string kPage = "http://127.0.0.1:8000/book/";

struct ContentsCase {
    const char* label;
    std::string html;
    int model;
    std::string name, attribute, value;
    int regular;
    ContentsStep step;
    std::size_t named, withAttribute, selected, links, otherHost, script, usable;
    std::string inMessage;
    friend void PrintTo(const ContentsCase& c, std::ostream* os) { *os << c.label; }
};

class ContentsDiagnosisTest : public testing::TestWithParam<ContentsCase> {};

TEST_P(ContentsDiagnosisTest, NamesTheStepThatFoundNothing) {
    const ContentsCase& c = GetParam();
    ContentsDiagnosis d = diagnoseContentsRule("<html><body>" + c.html + "</body></html>", kPage, c.model,
                                               c.name, c.attribute, c.value, c.regular);
    EXPECT_EQ(d.step, c.step);
    EXPECT_EQ(d.counts.named, c.named);
    EXPECT_EQ(d.counts.withAttribute, c.withAttribute);
    EXPECT_EQ(d.counts.selected, c.selected);
    EXPECT_EQ(d.links, c.links);
    EXPECT_EQ(d.otherHost, c.otherHost);
    EXPECT_EQ(d.script, c.script);
    EXPECT_EQ(d.usable, c.usable);
    EXPECT_NE(d.message().find(c.inMessage), std::string::npos) << d.message();
}

const std::string kTwoDivs = R"(<div class="a">x</div><div id="other">y</div>)";
const std::string kUselessLinks =
    R"~(<dl><dd><a href="javascript:void(0)">第1章</a></dd><dd><a href=" #top ">顶部</a></dd>
<dd><a href="http://localhost:9/1.html">别站</a></dd><dd><a href="MAILTO:a@b">信</a></dd></dl>)~";

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentsDiagnosisTest,
    testing::Values(ContentsCase{"no such tag", kTwoDivs, 0, "dd", "", "", 0, ContentsStep::NoElement, 0, 0,
                                 0, 0, 0, 0, 0, "页面中没有@1<dd>@1标签"},
                    ContentsCase{"tag but no attribute", R"(<div>x</div><div class="c">y</div>)", 3, "div",
                                 "id", "list", 0, ContentsStep::NoElement, 2, 0, 0, 0, 0, 0, 0,
                                 "找到@22@2个@1<div>@1标签，但都没有@1id@1属性"},
                    ContentsCase{"attribute but other value", kTwoDivs, 3, "div", "id", "list", 0,
                                 ContentsStep::NoElement, 2, 1, 0, 0, 0, 0, 0, "没有一个的值是“@1list@1”"},
                    ContentsCase{"attribute value by expression", kTwoDivs, 2, "", "id", "^li", 1,
                                 ContentsStep::NoElement, 0, 1, 0, 0, 0, 0, 0, "没有一个的值符合“@1^li@1”"},
                    ContentsCase{"no such attribute", kTwoDivs, 1, "", "title", "", 0,
                                 ContentsStep::NoElement, 0, 0, 0, 0, 0, 0, 0, "没有带@1title@1属性"},
                    ContentsCase{"links but none by keyword",
                                 R"(<a href="a.html">a</a><a href="b.htm">b</a>)", 4, "", "", R"(\d+\.html)",
                                 1, ContentsStep::NoElement, 0, 2, 0, 0, 0, 0, 0, "有@22@2个链接"},
                    ContentsCase{"no text by keyword", "<p>序言</p>", 5, "", "", "第一章", 0,
                                 ContentsStep::NoElement, 0, 0, 0, 0, 0, 0, 0, "没有一段文字是“@1第一章@1”"},
                    ContentsCase{"bad expression", kTwoDivs, 2, "", "id", "(", 1, ContentsStep::BadRule, 0, 0,
                                 0, 0, 0, 0, 0, "规则无法使用"},
                    ContentsCase{"elements without links", "<ul><li>第1章</li><li>第2章</li></ul>", 0, "li",
                                 "", "", 0, ContentsStep::NoLinkInside, 2, 0, 2, 0, 0, 0, 0,
                                 "选中了@22@2个标签，但其中及其上级都没有链接"},
                    ContentsCase{"the frame of the whole list",
                                 R"(<div id="list"><dl><dt>最新章节</dt><dd><a href="1.html">一</a></dd>
<dd><a href="2.html">二</a></dd></dl></div>)",
                                 3, "div", "id", "list", 0, ContentsStep::NoLinkInside, 1, 1, 1, 0, 0, 0, 0,
                                 "里面共有@22@2个链接，但每个选中的标签只读它自己的一个链接"},
                    ContentsCase{"every link filtered", kUselessLinks, 0, "dd", "", "", 0,
                                 ContentsStep::AllFiltered, 4, 0, 4, 4, 1, 3, 0,
                                 "@11@1个指向其他网站，@13@1个是脚本或空链接"},
                    ContentsCase{"links of this site",
                                 R"(<dd><a href="1.html">一</a></dd><dd><a href="/book/2.html">二</a></dd>
<dd><a href="HTTP://127.0.0.1:8000/3.html">三</a></dd><dd><a href="javascript:;">x</a></dd>)",
                                 0, "dd", "", "", 0, ContentsStep::Found, 4, 0, 4, 4, 0, 1, 3,
                                 "得到@23@2个本站链接"}),
    [](const testing::TestParamInfo<ContentsCase>& row) {
        std::string name;
        for (const char* p = row.param.label; *p; ++p) {
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        }
        return name;
    });

struct ChapterCase {
    const char* label;
    std::string html;
    int model;
    std::string name, attribute, value;
    int op, ahead, behind;
    std::string ad1, ad2;
    int adRegular;
    ChapterStep step;
    std::string expression;
    std::string inMessage;
    friend void PrintTo(const ChapterCase& c, std::ostream* os) { *os << c.label; }
};

class ChapterDiagnosisTest : public testing::TestWithParam<ChapterCase> {};

TEST_P(ChapterDiagnosisTest, NamesTheCleanUpStepThatEmptiedTheText) {
    const ChapterCase& c = GetParam();
    ChapterDiagnosis d =
        diagnoseChapterRule("<html><body>" + c.html + "</body></html>", c.model, c.name, c.attribute, c.value,
                            c.op, c.ahead, c.behind, c.ad1, c.ad2, c.adRegular);
    EXPECT_EQ(d.step, c.step);
    EXPECT_EQ(d.expression, c.expression);
    EXPECT_NE(d.message().find(c.inMessage), std::string::npos) << d.message();
}

const std::string kChapter = R"(<div id="content">第一行正文<br/>第二行正文<br/></div>)";

INSTANTIATE_TEST_SUITE_P(
    Cases, ChapterDiagnosisTest,
    testing::Values(ChapterCase{"text kept", kChapter, 3, "div", "id", "content", 1, 0, 0, "", "", 1,
                                ChapterStep::Found, "", "处理后得到@2"},
                    ChapterCase{"no element", kChapter, 3, "div", "class", "content", 0, 0, 0, "", "", 1,
                                ChapterStep::NoElement, "", "但都没有@1class@1属性"},
                    ChapterCase{"element without text",
                                R"(<div id="content"><br/> &nbsp;<img src="a.png"/></div>)", 3, "div", "id",
                                "content", 0, 0, 0, "", "", 1, ChapterStep::NoTextInside, "",
                                "但其中没有文字"},
                    ChapterCase{"lines deleted", kChapter, 3, "div", "id", "content", 0, 1, 1, "", "", 1,
                                ChapterStep::EmptiedByLineRemoval, "",
                                "正文共@22@2行非空文字，@1删除前面1行、末尾1行@1后为空"},
                    ChapterCase{"second expression", kChapter, 3, "div", "id", "content", 0, 0, 0, "广告",
                                R"([\s\S]*)", 1, ChapterStep::EmptiedByAdvertisement, R"([\s\S]*)",
                                "被清除广告的表达式“@1[\\s\\S]*@1”全部清除"},
                    ChapterCase{"plain advertisement text", R"(<div id="content">本站广告</div>)", 3, "div",
                                "id", "content", 0, 0, 0, "本站广告", "", 0,
                                ChapterStep::EmptiedByAdvertisement, "本站广告", "“@1本站广告@1”"}),
    [](const testing::TestParamInfo<ChapterCase>& row) {
        std::string name;
        for (const char* p = row.param.label; *p; ++p) {
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        }
        return name;
    });

}  // namespace
}  // namespace tomewick

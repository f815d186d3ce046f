#include "engine/text_cleanup.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/markup_bounds.h"
#include "engine/tag_select.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

struct HtmlCase {
    const char* html;
    const char* text;
};

class DeleteHtmlTag : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(DeleteHtmlTag, LineBreakTagsBecomeLineEnds) {
    EXPECT_EQ(deleteHtmlTag(GetParam().html), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteHtmlTag,
    ::testing::Values(HtmlCase{"<div>first<br/><br/>second</div>", "first\n\nsecond\n"},
                      HtmlCase{"<pre>a\n  b</pre>", "a\n  b\n"},  // "/p" also catches </pre>
                      HtmlCase{"<p>x</p><PRE>y</PRE><param name=a>", "x\ny\n"},
                      HtmlCase{"<H1>T</H1><h3 class=x>U</h3 >", "T\nU\n"},
                      HtmlCase{"a<br>b<br />c<BR>d</br>e", "a\nb\nc\nd\ne"},
                      HtmlCase{"a&nbsp;b&amp;c&lt;d", "a\u00A0b&c<d"},
                      HtmlCase{"<div>t<script>ad('<br>')</script><style>.x{}</style></div>", "t\n"},
                      HtmlCase{"<!--go-->x<!--over-->", "x"},
                      HtmlCase{"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>", "12\n3\n"},
                      HtmlCase{"<ul><li>a</li><li>b</li></ul>", "a\nb\n\n"},
                      HtmlCase{"<span>s</span><b>b</b>", "s\nb"}, HtmlCase{"  lead", "  lead"},
                      HtmlCase{"", ""}));

// Straight from the tree it must give what writing the element back and stripping it gives.
TEST(NodeTextWithBreaks, EqualsDeleteHtmlTagOfTheWrittenElement) {
    const char* fragments[] = {
        "<div>first<br/><br/>second</div>",
        "<div><div><p>a</p><div>b<br>c</div></div>tail</div>",
        "<pre>a\n  b</pre>",
        "<pre><br>x</pre>",  // the parser eats the line end that follows <pre>
        "<pre>\n\nx</pre>",
        "<p>a<br/>b<br />c<BR>d</br>e</p>",
        "<table><tr><td>1</td><td>2</td></tr><tr><th>3</th></tr></table>",
        "<ol><li>a</li><li>b<ul><li>c</li></ul></li></ol>",
        "<h2>T</h2><h10>x</h10><hr><section>s</section>",
        "<div><span>s</span><brand>b</brand><progress>p</progress><listing>l</listing></div>",
        "<div>a&nbsp;b&amp;c<script>x('<br>')</script><style>p{}</style><!--c--><textarea>t\nu</textarea></",
        "div>",
        "<div id=\"content\"><!--go-->&nbsp;&nbsp;line one<br/><br/>&nbsp;&nbsp;line two<!--over--></div>",
        "<blockquote><p>q<p>r</blockquote>",
    };
    for (const char* html : fragments) {
        auto doc = HtmlDocument::parseFragment(html);
        HtmlNode root{doc, doc->root()};
        for (const HtmlNode& child : root.children()) {
            EXPECT_EQ(nodeTextWithBreaks(child), deleteHtmlTag(child.outerHtml())) << html;
        }
    }
}

struct TrimCase {
    int op;
    const char* in;
    const char* out;
};

class TextTrimTool : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TextTrimTool, AppliesTheTrimModel) {
    EXPECT_EQ(textTrimTool(GetParam().in, GetParam().op), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Models, TextTrimTool,
    ::testing::Values(TrimCase{0, "  a\n\n", "  a\n\n"}, TrimCase{1, "a\n\u3000\u3000\nb", "a\nb"},
                      TrimCase{1, "a\n\n \nb\n ", "a\nb\n "},  // a blank last line without line end stays
                      TrimCase{2, "\u00A0x\n  y\n\t\u3000z\n   \n", "\u00A0x\ny\nz\n\n"},
                      TrimCase{3, "\u00A0x\n  y\n\n\u3000z", "x\ny\nz"},
                      TrimCase{4, "a\nb\n", "    a\n    b\n    "}, TrimCase{5, "a\nb", "a\n\nb"},
                      TrimCase{6, "a\nb\n", "    a\n\n    b\n\n    "}, TrimCase{7, " a\n\n", " a\n\n"},
                      TrimCase{-1, " a\n\n", " a\n\n"}));

struct EndsCase {
    const char* in;
    int ahead;
    int behind;
    const char* out;
};

class DeleteBothEndsLine : public ::testing::TestWithParam<EndsCase> {};

TEST_P(DeleteBothEndsLine, CountsOnlyNonBlankLines) {
    const EndsCase& c = GetParam();
    EXPECT_EQ(deleteBothEndsLine(c.in, c.ahead, c.behind), c.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteBothEndsLine,
                         ::testing::Values(EndsCase{"l1\n\nl2\n \nl3", 2, 2, "\n "},
                                           EndsCase{"a\nb", 1, 1, ""}, EndsCase{"a\r\nb\r\n", 0, 0, "a\nb"},
                                           EndsCase{"x\u2028y\rz\x0B"
                                                    "w",
                                                    0, 0, "x\ny\nz\nw"},
                                           EndsCase{" \nhead\nbody\nfoot\n", 1, 1, " \nbody"},
                                           EndsCase{"\u3000\nad\ntext", 1, 0, "\u3000\ntext"},
                                           EndsCase{"a\n\n\n\n", 2, 0, "\n\n"}, EndsCase{"", 0, 0, ""}));

struct AdCase {
    const char* in;
    const char* e1;
    const char* e2;
    int regular;
    const char* out;
};

class CleanTextAdvertisement : public ::testing::TestWithParam<AdCase> {};

TEST_P(CleanTextAdvertisement, RemovesMatches) {
    const AdCase& c = GetParam();
    EXPECT_EQ(cleanTextAdvertisement(c.in, c.e1, c.e2, c.regular), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CleanTextAdvertisement,
    ::testing::Values(AdCase{"a 广告AD b\nline", "广告ad", "", 1, "a  b\nline"},  // case ignored
                      AdCase{"x(y\nz", "(y", "z", 1,
                             "x(y\n"},  // a bad expression is skipped, the next applies
                      AdCase{"Ad here ad", "AD", "", 0, "Ad here ad"},  // plain: case counts
                      AdCase{"Ad here ad", "ad", "", 0, "Ad here "},
                      AdCase{"l1\nbad line\nl3", "^bad.*$\\n", "", 1, "l1\nl3"},  // multi-line anchors
                      AdCase{"本章未完 点击下一页", "本章未完", "下一页", 0, " 点击"},
                      AdCase{"keep", "", "", 1, "keep"}));

TEST(GetHandleText, TrimsThenCutsLinesThenCleans) {
    // Trimming first joins the leading blank line away; cutting counts lines after that.
    EXPECT_EQ(getHandleText("\n  ad\n  t1\n  t2\n  end", 3, 1, 1, "t2", "", 0), "t1\n");
}

TEST(InterceptText, ShortensByCharacters) {
    std::string chars501;
    for (int i = 0; i < 501; ++i) {
        chars501 += i < 200 ? "甲" : i < 301 ? "乙" : "丙";
    }
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        expected += "甲";
    }
    expected += "……\n\n……\n\n……";
    for (int i = 0; i < 200; ++i) {
        expected += "丙";
    }
    EXPECT_EQ(interceptText(chars501, 500, 2, 0.8), expected);
    std::string chars500 = chars501.substr(std::string("甲").size());
    EXPECT_EQ(interceptText(chars500, 500, 2, 0.8), chars500);

    const std::string eleven = "一二三四五六七八九十x";
    EXPECT_EQ(interceptText(eleven, 10, 0, 1, "..."), "一二三四五六七八九十...");
    EXPECT_EQ(interceptText(eleven, 10, 1, 1, "..."), "...二三四五六七八九十x");
    EXPECT_EQ(interceptText(eleven, 10, 5, 0.5, "|"), "一二|十x");
    EXPECT_EQ(interceptText(eleven, 11), eleven);
    EXPECT_EQ(interceptText(eleven, 10, 0, 3, "."), eleven + ".");  // never past the text
}

TEST(TextCleanup, SafeFromManyThreadsAtOnce) {
    const std::string page = "<div id=c><p>第一段&nbsp;</p>广告AD<br/>第二段<script>x()</script></div>";
    const std::string expected = "第一段\u00A0\n\n第二段\n";
    std::vector<int> good(8, 0);
    std::vector<std::thread> threads;
    threads.reserve(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                auto parts = getTagsFromHTML(page, 2, "", "id", "^c$", 1);
                std::string text = parts.ok() && parts->size() == 1 ? nodeTextWithBreaks((*parts)[0]) : "";
                std::string cleaned = cleanTextAdvertisement(text, "广告ad");
                good[t] += cleaned == expected && textTrimTool(cleaned, 1) == "第一段\u00A0\n第二段\n" &&
                           deleteHtmlTag(page) == text;
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (int g : good) {
        EXPECT_EQ(g, 300);
    }
}

TEST(TextCleanup, ElementsNestedTensOfThousandsDeepStillGiveTheirText) {
    // Unclosed tags nest this deep on broken pages; walking them must not exhaust the stack.
    constexpr int kDepth = 30000;
    std::string page = "<div id=\"c\">";
    for (int i = 0; i < kDepth; ++i) {
        page += "<div>";
    }
    page += "深处的正文<br/>第二行";
    auto parts = getTagsFromHTML(page, 2, "", "id", "c");
    ASSERT_TRUE(parts.ok());
    ASSERT_EQ(parts->size(), 1u);
    const HtmlNode& content = (*parts)[0];
    // One line end per </div>. Past the parser's depth limit each further div became a sibling of the
    // one before, closed before the next: the text stands in the last, as deep as the limit allows.
    const std::string before(static_cast<std::size_t>(kDepth) + 1 - INT_MAX_TREE_DEPTH, '\n');
    const std::string closing(static_cast<std::size_t>(INT_MAX_TREE_DEPTH), '\n');
    const std::pair<std::string, std::string> cases[] = {
        {nodeTextWithBreaks(content), before + "深处的正文\n第二行" + closing},
        {content.text(), "深处的正文第二行"},
        {deleteHtmlTag(page), "深处的正文\n第二行"},
        {deleteHtmlTag(content.outerHtml()), before + "深处的正文\n第二行" + closing},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(std::to_string(text.find_first_not_of('\n')) + " line ends before the text, " +
                     std::to_string(text.size() - text.find_last_not_of('\n') - 1) + " after");
        EXPECT_TRUE(text == expected);
    }
}

TEST(CleanupRealPages, ChapterTextIsPlain) {
    auto dir = test::realPagesDir();
    if (dir.empty()) {
        GTEST_SKIP() << "real pages not present";
    }
    for (const char* file : {"biquge-info/chapter.html", "xbiquge/chapter.html"}) {
        auto doc = HtmlDocument::parse(test::readBytes(dir / file));
        auto parts = selectTags(doc, 3, "div", "id", "content");
        ASSERT_TRUE(parts.ok());
        ASSERT_EQ(parts->size(), 1u) << file;
        std::string text = nodeTextWithBreaks((*parts)[0]);
        EXPECT_EQ(text, deleteHtmlTag((*parts)[0].outerHtml())) << file;
        EXPECT_GT(text.size(), 1000u) << file;
        for (const char* bad : {"<", ">", "&nbsp;", "&#", "\xEF\xBF\xBD", "function", "script"}) {
            EXPECT_EQ(text.find(bad), std::string::npos) << file << " holds " << bad;
        }
        EXPECT_NE(text.find('\n'), std::string::npos) << file;
        std::string cleaned = getHandleText(text, 3, 0, 0, "");
        EXPECT_EQ(cleaned.find("\n\n"), std::string::npos) << file;
        EXPECT_EQ(cleaned.find("\u00A0"), 0u == cleaned.size() ? 0u : std::string::npos) << file;
    }
}

}  // namespace
}  // namespace tomewick

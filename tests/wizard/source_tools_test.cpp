#include "wizard/source_tools.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "wizard/source_search.h"

#include <fstream>
#include <sstream>

#include <string>
#include <vector>

namespace tomewick {
namespace {

std::vector<std::string> found(std::string_view text, const std::string& pattern) {
    auto m = searchSource(text, pattern, true);
    EXPECT_TRUE(m) << m.error();
    std::vector<std::string> out;
    for (const TextRange& r : m.valueOr(SourceMatches{}).ranges) {
        out.emplace_back(text.substr(r.begin, r.end - r.begin));
    }
    return out;
}

TEST(SourceTools, LineEndAfterBareParagraphAndBreakTags) {
    EXPECT_EQ(breakAfterParagraphTags("<p>a</P><br><p class=\"x\">b<BR/>c"),
              "<p>\na</P>\n<br>\n<p class=\"x\">b<BR/>c");
}

TEST(SourceTools, SplitPutsALineEndBetweenClosingAndOpeningTags) {
    EXPECT_EQ(splitTags("<div><a>x</a> \t <span>y</span><em>z</em></div>"),
              "<div><a>x</a>\n<span>y</span>\n<em>z</em></div>");
    EXPECT_EQ(splitTags("<div>text</div>"), std::nullopt);
}

TEST(SourceTools, TrimAndIndent) {
    EXPECT_EQ(trimBetweenTags("<a>  &nbsp;\t\xE3\x80\x80<b> <c>x <d>"), "<a> <b> <c>x <d>");
    EXPECT_EQ(trimBetweenTags("<a> <b>"), "<a> <b>");  // not shorter: nothing to report
    EXPECT_EQ(removeTagIndent("  <div>\n\t&#160;<p>a  <b>\n x"), "<div>\n<p>a  <b>\n x");
}

TEST(SourceTools, ReduceRemovesHeadAndScriptBlocksAndCountsTheNames) {
    ReducedSource one = removeUselessTags("<body><SCRIPT type=\"t\">\nvar a;\n</SCRIPT>\n<p>x</p></body>");
    EXPECT_EQ(one.html, "<body>\n<p>x</p></body>");
    EXPECT_EQ(one.count, 1);
    ReducedSource two =
        removeUselessTags("<head><title>t</title></head><script>a</script><p>x</p><script>b</script>");
    EXPECT_EQ(two.html, "<p>x</p>");
    EXPECT_EQ(two.count, 2);
    EXPECT_EQ(removeUselessTags("<p>x</p>").count, 0);
}

TEST(SourceTools, LinkPatternTakesEachLinkOfTheSiteAlone) {
    const std::string pattern = sourceLinkPattern("http://127.0.0.1:8000/book/index.html");
    const std::string line =
        R"(<dd><a href="1.html">第一章</a></dd><dd><a href='http://127.0.0.1:8000/2.html'>第二章</a></dd>)"
        R"(<a href="http://localhost:9/ad.html">广告</a><a href="https://127.0.0.1:8000/3.html">x</a>)"
        "\n<a href=\"4.html\">第四章\n</a>";
    EXPECT_EQ(found(line, pattern),
              (std::vector<std::string>{R"(<a href="1.html">第一章</a>)",
                                        R"(<a href='http://127.0.0.1:8000/2.html'>第二章</a>)"}));
    // The host's dots are literal.
    EXPECT_TRUE(found(R"(<a href="http://127x0x0x1:8000/1.html">a</a>)", pattern).empty());
}

TEST(SourceTools, TextPatternAndChapterTitles) {
    const std::string body = "<div>" + std::string(199, 'a') + "</div><div>" + std::string(70, 'x') +
                             "正文<br>" + std::string(130, 'y') + "</div>";
    EXPECT_EQ(found(body, std::string(STR_SOURCE_TEXT_PATTERN)).size(), 1u);
    EXPECT_EQ(found("<li>第12章 开始了</li><li>第 三 回</li>", sourceChapterTitlePattern()),
              (std::vector<std::string>{"第12章 开始了", "第 三 回"}));
}

TEST(SourceTools, TextPatternTakesWhatRealPagesWriteBetweenLines) {
    const std::string line(60, 'a');
    struct Case {
        const char* label;
        std::string separator;
    };
    const std::vector<Case> cases = {
        {"bare br", "<br>"},
        {"br/", "<br/>"},
        {"br /", "<br />"},
        {"p/", "<p/>"},
        {"p with class", "</p><p class=\"t\">"},
        {"nbsp indent", "<br/><br/>&nbsp;&nbsp;&nbsp;&nbsp;"},
        {"numeric nbsp", "&#160;&#160;"},
    };
    // Four lines in a <div> with the separator between them.
    auto fourLines = [&line](const std::string& separator) {
        std::string text = "<div>" + line;
        for (int i = 0; i < 3; ++i) {
            text.append(separator).append(line);
        }
        return text + "</div>";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(found(fourLines(c.separator), std::string(STR_SOURCE_TEXT_PATTERN)).size(), 1u);
    }
    // The first form takes the bare tags only.
    const std::string real = fourLines("<br/>");
    EXPECT_TRUE(found(real, std::string(STR_SOURCE_TEXT_PATTERN_BARE)).empty());
}

TEST(SourceToolsRealPages, AnalysisFindsTheTextOfEveryRealChapter) {
    const auto dir = test::realPagesDir();
    if (dir.empty()) {
        GTEST_SKIP() << "real pages not available";
    }
    for (const char* site : {"biquge-info", "xbiquge", "hjwzw"}) {
        SCOPED_TRACE(site);
        std::ifstream in(dir / site / "chapter.html", std::ios::binary);
        std::ostringstream page;
        page << in.rdbuf();
        // As the viewer shows it: a line end after each bare p or br tag.
        const std::string shown = breakAfterParagraphTags(page.str());
        ASSERT_FALSE(shown.empty());
        EXPECT_GE(found(shown, std::string(STR_SOURCE_TEXT_PATTERN)).size(), 1u);
        if (std::string(site) == "biquge-info") {
            // What 分析 found there with bare tags only: nothing (&nbsp; and <br/> between the lines).
            EXPECT_TRUE(found(shown, std::string(STR_SOURCE_TEXT_PATTERN_BARE)).empty());
        }
    }
}

TEST(SourceTools, TagAndAttributeSearches) {
    const std::string page = "<h1>a</h1><H3 class=\"t\">b</H3><div id='x'>c</div><p>d</p>";
    EXPECT_EQ(found(page, tagSearchPattern("H系列")),
              (std::vector<std::string>{"<h1>a</h1>", "<H3 class=\"t\">b</H3>"}));
    EXPECT_EQ(found(page, tagSearchPattern("div")), (std::vector<std::string>{"<div id='x'>c</div>"}));
    EXPECT_EQ(found("<div>a", tagOnlyPattern("div")), (std::vector<std::string>{"<div>"}));
    EXPECT_EQ(found(page, attributeSearchPattern("id")), (std::vector<std::string>{"<div id='x'>"}));
}

}  // namespace
}  // namespace tomewick

#include "engine/tag_select.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/constants.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

const std::string kPage = R"(<html><head><title>T</title><script>var s = "第7章 脚本";</script></head><body>
<div id="a1" class="content main">x</div>
<div id="a2" class="content">y<div id="a3" class="contents">z</div></div>
<span id="content">s</span>
<div id="content">d</div>
<p id="" title="t">empty id</p>
<a id="l1" href="/book/12/345.html">第1章 开始</a>
<b id="l2" href="345.html?x">two</b>
<i id="l3">no href</i>
<!--第9章 注释-->
</body></html>)";

// "name#id" for an element, the quoted text for a text node.
std::vector<std::string> describe(const std::vector<HtmlNode>& nodes) {
    std::vector<std::string> out;
    out.reserve(nodes.size());
    for (const HtmlNode& n : nodes) {
        out.push_back(n.isElement() ? n.name() + "#" + n.attribute("id").value_or("") : "'" + n.text() + "'");
    }
    return out;
}

struct SelectCase {
    int model;
    const char* name;
    const char* attrs;
    std::string value;
    int regular;
    std::vector<std::string> expected;
};

class SelectTags : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectTags, SelectsInDocumentOrder) {
    const SelectCase& c = GetParam();
    auto result = getTagsFromHTML(kPage, c.model, c.name, c.attrs, c.value, c.regular);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(describe(*result), c.expected);
}

using V = std::vector<std::string>;
const std::string kTitle(STR_REGULAR_CHAPTER_TITLE);

INSTANTIATE_TEST_SUITE_P(
    Models, SelectTags,
    ::testing::Values(
        SelectCase{0, "div", "", "", 0, V{"div#a1", "div#a2", "div#a3", "div#content"}},   // nested too
        SelectCase{0, "DIV", "", "", 0, V{}},                                              // names as typed
        SelectCase{0, "div", "", "(", 1, V{"div#a1", "div#a2", "div#a3", "div#content"}},  // value unused
        SelectCase{
            1, "", "id", "", 0,
            V{"div#a1", "div#a2", "div#a3", "span#content", "div#content", "p#", "a#l1", "b#l2", "i#l3"}},
        SelectCase{1, "", "ID", "", 0, V{}},
        SelectCase{1, "", "title", "", 0, V{"p#"}},  // the title element is no title attribute
        SelectCase{2, "", "class", "content", 0, V{"div#a1", "div#a2"}},
        SelectCase{2, "", "class", "content main", 0, V{"div#a1"}},
        SelectCase{2, "", "class", "main content", 0, V{}},
        SelectCase{2, "", "class", "cont", 1, V{"div#a1", "div#a2", "div#a3"}},
        SelectCase{2, "", "class", "cont", 0, V{}}, SelectCase{2, "", "id", "", 0, V{"p#"}},
        SelectCase{2, "", "id", "Content", 0, V{}},  // letter case counts
        SelectCase{3, "div", "id", "content", 0, V{"div#content"}},
        SelectCase{3, "span", "id", "^cont", 1, V{"span#content"}},
        SelectCase{4, "", "", "\\d+\\.html", 1, V{"a#l1", "b#l2"}},
        SelectCase{4, "", "", "345.html?x", 0, V{"b#l2"}},
        SelectCase{4, "", "", "345.html", 0, V{}},  // plain values match whole
        SelectCase{5, "", "", kTitle, 1, V{"'var s = \"第7章 脚本\";'", "'第1章 开始'", "'第9章 注释'"}},
        SelectCase{9, "", "", "two", 0, V{"'two'"}},  // any model past 4 is the text model
        SelectCase{-1, "", "", "^two$", 1, V{"'two'"}}));

TEST(TagSelection, BadRegularExpressionIsAFailureThatSaysSo) {
    for (int model : {2, 3, 4, 5}) {
        auto result = getTagsFromHTML(kPage, model, "div", "class", "(cont", 1);
        ASSERT_FALSE(result.ok()) << model;
        EXPECT_NE(result.error().find("正则表达式"), std::string::npos) << result.error();
        EXPECT_NE(result.error().find("offset"), std::string::npos) << result.error();
    }
    // The same text as a plain value is harmless.
    EXPECT_TRUE(getTagsFromHTML(kPage, 2, "", "class", "(cont", 0).ok());
}

TEST(TagSelection, EntitiesAreDecodedInValuesAndText) {
    auto result =
        getTagsFromHTML(R"(<a href="/r?a=1&amp;b=2">x&nbsp;y &lt;z&gt;</a>)", 4, "", "", "/r?a=1&b=2", 0);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result->size(), 1u);
    EXPECT_EQ((*result)[0].text(), "x\u00A0y <z>");
}

struct FirstCase {
    const char* name;
    const char* attrs;
    const char* value;
    const char* expected;  // nullptr: nothing
};

class FirstTag : public ::testing::TestWithParam<FirstCase> {};

TEST_P(FirstTag, ChoosesByTheValuesGiven) {
    const FirstCase& c = GetParam();
    auto found = getFirstTagFromHTML(kPage, c.name, c.attrs, c.value);
    if (!c.expected) {
        EXPECT_FALSE(found.has_value());
        return;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(describe({*found})[0], c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FirstTag,
    ::testing::Values(FirstCase{"div", "class", "content", "div#a1"},
                      FirstCase{"div", "id", "content", "div#content"},
                      FirstCase{"", "id", "content", "span#content"}, FirstCase{"", "title", "", "p#"},
                      FirstCase{"", "", "content", nullptr},  // a value alone finds nothing
                      FirstCase{"span", "", "content", "span#content"}, FirstCase{"div", "id", "", "div#a1"},
                      FirstCase{"div", "id", "nope", nullptr}, FirstCase{"h9", "", "", nullptr},
                      FirstCase{"", "", "", nullptr}));

HtmlNode firstOf(const std::shared_ptr<const HtmlDocument>& doc, const char* name) {
    auto found = firstTag(doc, name);
    EXPECT_TRUE(found.has_value()) << name;
    return found.value_or(HtmlNode{doc, nullptr});
}

TEST(SubtagContent, FirstChildChainDownToFiveNodes) {
    struct Case {
        const char* html;
        const char* start;
        const char* name;
        const char* attribute;
        const char* expected;
    };
    const Case cases[] = {
        {R"(<ul><li><a href="/1.html">x</a></li></ul>)", "li", "a", "href", "/1.html"},
        {R"(<ul><li>text<a href="/2.html">x</a></li></ul>)", "li", "a", "href", ""},    // text ends the chain
        {R"(<ul><li><a href="/3.html">x</a></li></ul>)", "a", "a", "href", "/3.html"},  // the start itself
        {R"(<li><i><i><i><a href="/4.html">x</a></i></i></i></li>)", "li", "a", "href", "/4.html"},
        {R"(<li><i><i><i><i><a href="/5.html">x</a></i></i></i></i></li>)", "li", "a", "href",
         ""},  // too deep
        {R"(<li><span><em></em></span><a href="/6.html">x</a></li>)", "li", "a", "href",
         ""},  // childless end
        {R"(<div><span><span data-u="u">x</span></span></div>)", "div", "span", "data-u", "u"},  // goes on
    };
    for (const Case& c : cases) {
        auto doc = HtmlDocument::parseFragment(c.html);
        EXPECT_EQ(getDownSubtagContent(firstOf(doc, c.start), c.name, c.attribute), c.expected) << c.html;
    }
}

TEST(SubtagContent, AncestorsUpToFourNodes) {
    auto doc = HtmlDocument::parse(R"(<a href="/x.html"><b><span>t</span></b></a>)"
                                   R"(<a href="/y.html"><i><b><u><span>t</span></u></b></i></a>)");
    auto spans = selectTags(doc, 0, "span");
    ASSERT_TRUE(spans.ok());
    ASSERT_EQ(spans->size(), 2u);
    EXPECT_EQ(getUpSubtagContent((*spans)[0]), "/x.html");
    EXPECT_EQ(getUpSubtagContent((*spans)[1]), "");  // the link is the fifth node up
    EXPECT_EQ(getUpSubtagContent((*spans)[1], "i", "nope"), "");
    EXPECT_EQ(getUpSubtagContent(firstOf(doc, "html")), "");  // nothing above the top
}

TEST(HtmlNodeTree, TextLeavesOutScriptsStylesAndComments) {
    auto doc = HtmlDocument::parse(
        "<div id=c>a&nbsp;b<script>ad()</script><style>p{}</style><!--note--><p>c &amp; d</p></div>");
    HtmlNode div = firstOf(doc, "div");
    EXPECT_EQ(div.text(), "a\u00A0bc & d");
    EXPECT_EQ(div.text().find("&nbsp;"), std::string::npos);
}

TEST(HtmlNodeTree, OuterHtmlEscapesAgainAndClosesEveryElement) {
    auto doc = HtmlDocument::parseFragment(
        R"(<DIV Class="a b" title='say "hi" &amp; <go>'>x &lt; y<br><IMG src=i.png><p>open<script>if (a<b) go();</script></div>)");
    HtmlNode div = firstOf(doc, "div");
    EXPECT_EQ(
        div.outerHtml(),
        R"(<div class="a b" title="say &quot;hi&quot; &amp; &lt;go&gt;">x &lt; y<br/><img src="i.png"/>)"
        R"(<p>open<script>if (a<b) go();</script></p></div>)");
    // Written back and read again, it is the same tree.
    auto again = HtmlDocument::parseFragment(div.outerHtml());
    EXPECT_EQ(firstOf(again, "div").outerHtml(), div.outerHtml());
}

TEST(HtmlNodeTree, PreKeepsItsLeadingLineEndThroughARoundTrip) {
    auto doc = HtmlDocument::parseFragment("<pre>\n\ncode</pre>");
    HtmlNode pre = firstOf(doc, "pre");
    EXPECT_EQ(pre.text(), "\ncode");
    auto again = HtmlDocument::parseFragment(pre.outerHtml());
    EXPECT_EQ(firstOf(again, "pre").text(), "\ncode");
}

TEST(HtmlNodeTree, NavigationStopsAtTheTop) {
    auto doc = HtmlDocument::parseFragment("lead<ul><li>1</li><li>2</li></ul>");
    HtmlNode ul = firstOf(doc, "ul");
    EXPECT_FALSE(ul.parent().has_value());
    auto items = ul.children();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].text(), "2");
    ASSERT_TRUE(items[1].parent());
    EXPECT_EQ(items[1].parent()->node, ul.node);
    ASSERT_TRUE(items[0].firstChild());
    EXPECT_TRUE(items[0].firstChild()->isText());
    EXPECT_EQ(items[0].firstChild()->name(), "");
    EXPECT_FALSE(items[0].firstChild()->firstChild());
    HtmlNode root{doc, doc->root()};
    ASSERT_FALSE(root.children().empty());
    EXPECT_EQ(root.children()[0].text(), "lead");  // leading text of a fragment is kept
}

// Gumbo counts an ignored "</>" into the next start tag's text; an unknown element's name is
// still its own (found by a fuzz input: the element written back did not read as an element).
TEST(HtmlNodeTree, UnknownElementAfterAnIgnoredEndTagKeepsItsName) {
    struct Case {
        const char* page;
        const char* name;
        const char* written;
    };
    const Case cases[] = {
        {"</><f href>", "f", R"(<f href=""></f>)"},
        {"</></><F-x href=\"</>\">t</f-x>", "f-x", R"(<f-x href="&lt;/&gt;">t</f-x>)"},
        {"</><a href>", "a", R"(<a href=""></a>)"},
    };
    for (const Case& c : cases) {
        auto found = getTagsFromHTML(c.page, 0, c.name);
        ASSERT_TRUE(found.ok()) << c.page;
        ASSERT_EQ(found->size(), 1u) << c.page;
        EXPECT_EQ(found->front().name(), c.name) << c.page;
        EXPECT_EQ(found->front().outerHtml(), c.written) << c.page;
        EXPECT_TRUE(getTagInfos(found->front().outerHtml())) << c.page;
    }
}

TEST(HtmlNodeTree, NodesKeepTheirDocumentAlive) {
    std::vector<HtmlNode> nodes;
    {
        auto result = getTagsFromHTML("<p>one</p><p>two</p>", 0, "p");
        ASSERT_TRUE(result.ok());
        nodes = std::move(result).value();
    }
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[1].text(), "two");
}

TEST(TagInfos, DescribesTheTagAtTheStart) {
    auto infos = getTagInfos(R"(<div id="content" class="a b">)");
    ASSERT_TRUE(infos);
    EXPECT_EQ(infos->name, "div");
    EXPECT_EQ(infos->attrNames, (V{"id", "class"}));
    EXPECT_EQ(infos->attrValues, (std::vector<V>{{"content"}, {"a", "b"}}));

    struct Case {
        const char* tag;
        const char* name;
        V attrNames;
        std::vector<V> values;
    };
    const Case cases[] = {
        {"<td class=x width='10'>", "td", {"class", "width"}, {{"x"}, {"10"}}},  // table parts too
        {"<TR>", "tr", {}, {}},
        {"<A HREF='/x?a=1&amp;b=2' Title=\"t t\">", "a", {"href", "title"}, {{"/x?a=1&b=2"}, {"t t"}}},
        {"<script src=\"a.js\" async>", "script", {"src", "async"}, {{"a.js"}, {""}}},
        {"<br/>", "br", {}, {}},
        {"<svg viewBox=\"0 0 1 1\">", "svg", {"viewbox"}, {{"0 0 1 1"}}},
    };
    for (const Case& c : cases) {
        auto got = getTagInfos(c.tag);
        ASSERT_TRUE(got) << c.tag;
        EXPECT_EQ(got->name, c.name) << c.tag;
        EXPECT_EQ(got->attrNames, c.attrNames) << c.tag;
        EXPECT_EQ(got->attrValues, c.values) << c.tag;
    }
    for (const char* none :
         {"text <div>", " <div>", "</div>", "<!-- c -->", "<!DOCTYPE html>", "", "<", "<1>"}) {
        EXPECT_FALSE(getTagInfos(none).has_value()) << none;
    }
}

TEST(TagRealPages, TableOfContentsLinks) {
    auto dir = test::realPagesDir();
    if (dir.empty()) {
        GTEST_SKIP() << "real pages not present";
    }
    struct Case {
        const char* file;
        int model;
        const char* name;
        const char* attrs;
        const char* value;
        int regular;
        std::size_t count;
    };
    const Case cases[] = {
        {"biquge-info/toc.html", 0, "dd", "", "", 0, 687},
        {"xbiquge/toc.html", 0, "dd", "", "", 0, 232},
        {"hjwzw/toc.html", 4, "", "", "^/Book/Read/\\d+,\\d+$", 1, 33},
    };
    for (const Case& c : cases) {
        std::string html = test::readBytes(dir / c.file);
        ASSERT_FALSE(html.empty()) << c.file;
        auto parts = getTagsFromHTML(html, c.model, c.name, c.attrs, c.value, c.regular);
        ASSERT_TRUE(parts.ok()) << parts.error();
        EXPECT_EQ(parts->size(), c.count) << c.file;
        for (const HtmlNode& part : *parts) {
            std::string link = part.attribute("href").value_or("");
            if (link.empty()) {
                link = getDownSubtagContent(part);
            }
            EXPECT_FALSE(link.empty()) << c.file << ": " << part.outerHtml();
            EXPECT_FALSE(part.text().empty()) << c.file;
        }
    }
    // The book name of the first page.
    auto doc = HtmlDocument::parse(test::readBytes(dir / "biquge-info/toc.html"));
    auto info = firstTag(doc, "div", "id", "info");
    ASSERT_TRUE(info);
    auto h1 = firstTag(doc, "h1");
    ASSERT_TRUE(h1);
    EXPECT_FALSE(h1->text().empty());
    EXPECT_NE(info->text().find(h1->text()), std::string::npos);
}

}  // namespace
}  // namespace tomewick

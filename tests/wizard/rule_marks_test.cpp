#include "wizard/rule_marks.h"

#include <gtest/gtest.h>

#include "wizard/tag_pick.h"

#include <string>
#include <vector>

namespace tomewick {
namespace {

std::vector<std::string> marked(const std::string& html, int model, std::string_view name,
                                std::string_view attr, std::string_view value, int regular = 0) {
    auto m = ruleMarks(html, model, name, attr, value, regular);
    EXPECT_TRUE(m) << m.error();
    std::vector<std::string> out;
    for (const TextRange& r : m.valueOr(SourceMatches{}).ranges) {
        out.push_back(html.substr(r.begin, r.end - r.begin));
    }
    return out;
}

const std::string kPage =
    "<html>\n<head><title>书</title></head>\n<body>\n"
    "<div class=\"list main\">\n<dl>\n<dd><a href=\"1.html\">第一章</a></dd>\n"
    "<dd><a href=\"2.html\">第二章</a>\n</dl>\n</div>\n"
    "<div id=\"content\">正文<br>第二行</div>\n</body></html>";

TEST(RuleMarks, RangesAreTheSelectedElementsAsWritten) {
    EXPECT_EQ(marked(kPage, 0, "dd", "", ""),
              (std::vector<std::string>{"<dd><a href=\"1.html\">第一章</a></dd>",
                                        "<dd><a href=\"2.html\">第二章</a>\n"}));  // closed by </dl>
    const std::vector<std::string> list = marked(kPage, 3, "div", "class", "list");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].starts_with("<div class=\"list main\">\n<dl>") && list[0].ends_with("</dl>\n</div>"));
    EXPECT_EQ(marked(kPage, 3, "div", "id", "content"),
              (std::vector<std::string>{"<div id=\"content\">正文<br>第二行</div>"}));
    EXPECT_EQ(marked(kPage, 4, "", "", R"(\d\.html)", 1),
              (std::vector<std::string>{"<a href=\"1.html\">第一章</a>", "<a href=\"2.html\">第二章</a>"}));
    EXPECT_EQ(marked(kPage, 5, "", "", "第二", 1), (std::vector<std::string>{"第二章", "第二行"}));
    EXPECT_TRUE(marked(kPage, 0, "table", "", "").empty());
}

TEST(RuleMarks, CapAndBadExpression) {
    std::string many = "<ul>";
    for (int i = 0; i < 30; ++i) {
        many += "<li>x</li>";
    }
    auto m = ruleMarks(many + "</ul>", 0, "li", "", "", 0, 20);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ranges.size(), 20u);
    EXPECT_TRUE(m->capped);
    EXPECT_FALSE(ruleMarks(kPage, 2, "", "id", "(", 1));
}

TEST(TagPick, TheOpeningTagAroundThePointer) {
    const std::string text = "<body>\n<div class=\"a  b\" id=\"main\">文字</div><!-- note --></body>";
    const std::size_t inside = text.find("id=");
    auto tag = tagAt(text, inside);
    ASSERT_TRUE(tag);
    EXPECT_EQ(text.substr(tag->begin, tag->end - tag->begin), "<div class=\"a  b\" id=\"main\">");
    EXPECT_EQ(tag->name, "div");
    EXPECT_EQ(tag->attributes,
              (std::vector<std::pair<std::string, std::string>>{{"class", "a b"}, {"id", "main"}}));
    EXPECT_FALSE(tagAt(text, text.find("文字") + 3));    // text between tags
    EXPECT_FALSE(tagAt(text, text.find("</div>") + 2));  // a closing tag
    EXPECT_FALSE(tagAt(text, text.find("note")));        // a comment
    EXPECT_TRUE(tagAt(text, 1) && tagAt(text, 1)->attributes.empty());
}

TEST(TagPick, LongValuesAreCutInMenuLabels) {
    EXPECT_EQ(tagMenuValue("0123456789"), "0123456789");
    EXPECT_EQ(tagMenuValue("第一二三四五六七八九十章"), "第一二三四五六七八九...");
}

}  // namespace
}  // namespace tomewick

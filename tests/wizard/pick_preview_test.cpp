#include "wizard/pick_preview.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tomewick {
namespace {

const std::string kContents =
    "<html><body><h1>书</h1><dl>\n  <dd><a href=\"1.html\">第一章 起</a></dd>\n"
    "  <dd><a href=\"2.html\">第二章 承</a></dd>\n  <dd><a href=\"/b/3.html\">第三章 合</a></dd>\n"
    "</dl><div class=\"nav\"><a href=\"/\">首页</a></div></body></html>";

const std::string kChapter =
    "<html><body><div id=\"content\">&nbsp;&nbsp;&nbsp;&nbsp;第一行字<br/>\n<br />"
    "&nbsp;&nbsp;第二行<br/>第三行是一行很长很长很长很长很长很长很长很长很长很长很长很长的文字<br/>第四行</"
    "div>"
    "<div id=\"footer\"></div></body></html>";

struct PreviewCase {
    std::string label;
    int kind;
    const std::string* html;
    int model;
    std::string name, attribute, value;
    std::string expected;
};

TEST(PickPreview, SaysAtOnceWhatThePickedRuleSelects) {
    const std::vector<PreviewCase> cases = {
        {"contents: every link of the list", 0, &kContents, 0, "dd", "", "",
         "选中@13@1个链接，第一个“第一章 起”（http://s.test/b/1.html），最后一个“第三章 "
         "合”（http://s.test/b/3.html）。"},
        {"contents: one link", 0, &kContents, 2, "", "class", "nav",
         "选中@11@1个链接，第一个“首页”（http://s.test）。"},
        {"contents: nothing", 0, &kContents, 0, "li", "", "", "选中@10@1个链接。"},
        {"chapter: the text without blanks, its first two lines", 1, &kChapter, 3, "div", "id", "content",
         "正文@143@1字：第一行字 / 第二行。"},
        {"chapter: an empty element", 1, &kChapter, 3, "div", "id", "footer", "正文@10@1字。"},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(
            pickPreview(c.kind, *c.html, "http://s.test/b/index.html", c.model, c.name, c.attribute, c.value),
            c.expected);
    }
}

TEST(PickPreview, ABadExpressionSaysSo) {
    EXPECT_EQ(pickPreview(0, kContents, "http://s.test/", 4, "", "", "(", 1).rfind("该规则无法使用：", 0),
              0u);
}

// The real pages of ../shared/real-pages, read where they lie (they are not the project's to copy).
std::string realPage(const std::string& name) {
    const auto dir = test::realPagesDir();
    if (dir.empty()) {
        return {};
    }
    std::ifstream in(dir / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(PickPreviewRealPages, ContentsAndChapterOfARealSite) {
    const std::string toc = realPage("biquge-info/toc.html");
    const std::string chapter = realPage("biquge-info/chapter.html");
    if (toc.empty() || chapter.empty()) {
        GTEST_SKIP() << "../shared/real-pages is not there";
    }
    const std::string links = pickPreview(0, toc, "https://www.biquge.info/10_10582/", 0, "dd", "", "");
    EXPECT_EQ(links.rfind("选中@1687@1个链接，第一个", 0), 0u) << links;
    const std::string text =
        pickPreview(1, chapter, "https://www.biquge.info/10_10582/1.html", 3, "div", "id", "content");
    EXPECT_EQ(text.rfind("正文@1", 0), 0u) << text;
    EXPECT_NE(text.find("字：噹—— / 噹——。"), std::string::npos) << text;
    // A long first line is cut: the status line has room for two short ones.
    const std::string longLine = "<div id=\"c\">" + std::string(40, 'x') + "<br/>b</div>";
    EXPECT_EQ(pickPreview(1, longLine, "http://s.test/", 3, "div", "id", "c"),
              "正文@141@1字：" + std::string(24, 'x') + "… / b。");
}

}  // namespace
}  // namespace tomewick

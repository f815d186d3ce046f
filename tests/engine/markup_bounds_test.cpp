#include "engine/markup_bounds.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/html_tree.h"
#include "engine/memory_budget.h"
#include "engine/page_reader.h"

namespace tomewick {
namespace {

// Gumbo's allocations as glibc serves them (a chunk is the request, 8 bytes of header, rounded to 16,
// at least 32), counted through the parser's own allocator hooks.
struct AllocationCount {
    std::size_t current = 0;
    std::size_t peak = 0;
};

std::size_t chunkSize(std::size_t n) {
    const std::size_t chunk = (n + 8 + 15) & ~std::size_t{15};
    return chunk < 32 ? 32 : chunk;
}

void* countedAllocate(void* user, std::size_t n) {
    auto* count = static_cast<AllocationCount*>(user);
    auto* block = static_cast<std::size_t*>(std::malloc(n + 16));
    *block = n;
    count->current += chunkSize(n);
    count->peak = std::max(count->peak, count->current);
    return block + 2;
}

void countedFree(void* user, void* p) {
    if (!p) {
        return;
    }
    auto* count = static_cast<AllocationCount*>(user);
    auto* block = static_cast<std::size_t*>(p) - 2;
    count->current -= chunkSize(*block);
    std::free(block);
}

// The most memory Gumbo takes parsing `html` as the engine parses it.
std::size_t gumboPeak(const std::string& html) {
    const std::string bounded = boundMarkup(html);
    AllocationCount count;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    options.allocator = countedAllocate;
    options.deallocator = countedFree;
    options.userdata = &count;
    GumboOutput* output = gumbo_parse_with_options(&options, bounded.data(), bounded.size());
    gumbo_destroy_output(&options, output);
    return count.peak;
}

std::string repeat(int n, const std::function<std::string(int)>& piece) {
    std::string out = "<html><head><title>书</title></head><body>";
    for (int i = 0; i < n; ++i) {
        out += piece(i);
    }
    return out + "</body></html>";
}

struct Shape {
    const char* name;
    std::string page;
};

std::vector<Shape> pageShapes() {
    return {
        {"many links", repeat(5000,
                              [](int i) {
                                  return "<dd><a href=\"/book/12345/" + std::to_string(1000000 + i) +
                                         ".html\">第" + std::to_string(i) + "章 少年出山</a></dd>";
                              })},
        {"deep nesting", repeat(5000, [](int) { return std::string("<div>"); })},
        {"unclosed formatting", repeat(3000, [](int) { return std::string("<span><b><i>"); })},
        {"long text", "<div id=\"content\">" +
                          repeat(5000, [](int) { return std::string("第一章 少年出山，天下大势。"); })},
        {"text lines", repeat(5000, [](int) { return std::string("第一章 少年出山，天下大势。<br/>"); })},
        {"many attributes", repeat(1000,
                                   [](int) {
                                       std::string tag = "<a";
                                       for (int j = 0; j < 20; ++j) {
                                           tag += " a" + std::to_string(j) + "=\"v\"";
                                       }
                                       return tag + ">x</a>";
                                   })},
        {"long attribute values",
         repeat(2000, [](int) { return "<a href=\"" + std::string(200, 'x') + "\">x</a>"; })},
        {"nothing but tags", repeat(20000, [](int) { return std::string("<a>"); })},
        {"formatting re-opened in every paragraph",
         repeat(3000, [](int i) { return "<p><b id=" + std::to_string(i) + ">x</p>"; })},
        {"paragraphs never closed", repeat(5000, [](int) { return std::string("<p>x"); })},
    };
}

TEST(ParseTreeEstimate, IsAboveGumbosPeakAndNotFarAbove) {
    for (const Shape& shape : pageShapes()) {
        SCOPED_TRACE(shape.name);
        const std::size_t peak = gumboPeak(shape.page);
        const std::size_t estimate = parseTreeEstimate(measureMarkup(shape.page));
        EXPECT_GE(estimate, peak);
        EXPECT_LE(estimate, 2 * peak);
    }
}

TEST(ParseTreeEstimate, AContentsPageOf200000LinksIsRead) {
    std::string page = "<html><body><dl>";
    for (int i = 0; i < 200000; ++i) {
        page += "<dd><a href=\"/book/12345/" + std::to_string(1000000 + i) + ".html\">第" +
                std::to_string(i) + "章 少年出山</a></dd>";
    }
    page += "</dl></body></html>";
    // Within the budget every page shares, with room left for a few chapter pages.
    EXPECT_LT(page.capacity() + pageParseEstimate(page), INT_PAGE_MEMORY_BUDGET * 9 / 10);
}

// Deepest element of the tree, walked with a stack of its own.
int treeDepth(const GumboNode* root) {
    int deepest = 0;
    std::vector<std::pair<const GumboNode*, int>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        if (const GumboVector* children = html::childrenOf(node)) {
            for (unsigned i = 0; i < children->length; ++i) {
                stack.emplace_back(static_cast<const GumboNode*>(children->data[i]), depth + 1);
            }
        }
    }
    return deepest;
}

std::string numbered(int n, const std::string& open) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += open + "段" + std::to_string(i) + "。";
    }
    return out;
}

std::string numberedText(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += "段" + std::to_string(i) + "。";
    }
    return out;
}

struct DeepPage {
    const char* name;
    std::string page;
    int maxDepth;  // of the tree Gumbo builds from it
    int texts;     // numbered texts in it
};

TEST(MarkupBounds, DeepPagesAreParsedFlatterWithEveryTextInOrder) {
    const int n = 6000;
    const int cap = INT_MAX_TREE_DEPTH;
    const std::vector<DeepPage> pages = {
        {"nested divs", numbered(n, "<div>"), cap + 4, n},
        {"unclosed span b i", numbered(n, "<span><b><i>"), cap + 4, n},
        {"b around a div, closed early", numbered(n, "<b><div></b>"), cap + 4, n},
        {"div around an object, closed early", numbered(n, "<div><object></div>"), cap + 4, n},
        // A form leaves the stack at its end tag while what it holds stays open: the tree is twice as deep.
        {"form around a div, closed early", numbered(n, "<form><div></form>"), 2 * cap + 4, n},
        {"nested tables", numbered(n, "<table><tr><td>"), 2 * cap + 4, n},
        {"svg groups", "<svg>" + numbered(n, "<g>"), cap + 4, n},
        {"formatting re-opened in every paragraph",
         [] {
             std::string out;
             for (int i = 0; i < 2000; ++i) {
                 out += "<p><b id=" + std::to_string(i) + ">段" + std::to_string(i) + "。</p>";
             }
             return out;
         }(),
         INT_MAX_OPEN_FORMATTING + 8, 2000},
    };
    for (const DeepPage& deep : pages) {
        SCOPED_TRACE(deep.name);
        MarkupShape shape;
        boundMarkup(deep.page, &shape);
        EXPECT_TRUE(shape.changed);
        // The pass itself does work in proportion to the page.
        EXPECT_LE(shape.steps, 40 * shape.bytes);
        auto doc = HtmlDocument::parse(deep.page);
        EXPECT_LE(treeDepth(doc->root()), deep.maxDepth);
        EXPECT_EQ((HtmlNode{doc, doc->root()}.text()), numberedText(deep.texts));
    }
}

TEST(MarkupBounds, AttributesPastTheLimitAreDropped) {
    std::string tag = "<div id=\"content\"";
    for (int i = 0; i < 3 * INT_MAX_ELEMENT_ATTRIBUTES; ++i) {
        tag += " a" + std::to_string(i) + "=\"v\"";
    }
    auto doc = HtmlDocument::parse(tag + ">正文</div>");
    const GumboNode* body = nullptr;
    const GumboNode* html = static_cast<const GumboNode*>(doc->root()->v.document.children.data[0]);
    body = static_cast<const GumboNode*>(html->v.element.children.data[1]);
    const HtmlNode div{doc, static_cast<const GumboNode*>(body->v.element.children.data[0])};
    EXPECT_EQ(div.attributes().size(), static_cast<std::size_t>(INT_MAX_ELEMENT_ATTRIBUTES));
    EXPECT_EQ(div.attribute("id"), "content");
    EXPECT_EQ(div.text(), "正文");
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MarkupBounds, OrdinaryPagesAreParsedAsWritten) {
    std::vector<std::string> pages = {
        "<html><body><div id=\"list\"><dl><dt>最新章节</dt><dd><a href=\"1.html\">第一章</a></dd></dl></div>",
        "<table><tr><td>a<td>b<tr><td>c</table><ul><li>一<li>二</ul><p>一<p>二<b>粗<p>三",
        "<script>if (a < b && c > d) document.write('<div>')</script><div>正文</div>",
        "<p><font color=red>红</p><p>仍红</p>" + numbered(600, "<p>") + numbered(600, "<li>"),
        "<svg><path d=\"M0\"/><path d=\"M1\"/></svg>" + numbered(600, "<dd>") + numbered(600, "<option>"),
    };
    if (const char* real = std::getenv("TOMEWICK_REAL_PAGES")) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(real)) {
            if (entry.path().extension() == ".html") {
                pages.push_back(readFile(entry.path()));
            }
        }
    }
    for (const std::string& page : pages) {
        SCOPED_TRACE(page.substr(0, 80));
        MarkupShape shape;
        EXPECT_EQ(boundMarkup(page, &shape), page);
        EXPECT_FALSE(shape.changed);
        EXPECT_LE(shape.steps, 3 * shape.bytes);
    }
}

}  // namespace
}  // namespace tomewick

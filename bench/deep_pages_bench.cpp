// Hostile page shapes through every reading of a page: the parse (depth capped), the contents and
// chapter rules, and both proposals. Each figure is one run in seconds; every one should grow in
// proportion to the page.
//   deep_pages_bench [SCALE]   (SCALE 1: the sizes of the reports, 100,000 levels and 200,000 links)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/chapter_capture.h"
#include "engine/directory.h"
#include "engine/html_tree.h"
#include "engine/markup_bounds.h"
#include "engine/page_reader.h"
#include "engine/rule_proposal.h"

namespace {

double seconds(const std::function<void()>& job) {
    const auto start = std::chrono::steady_clock::now();
    job();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string repeated(int n, const std::function<std::string(int)>& piece) {
    std::string out = "<html><head><title>书名_小说网</title></head><body>";
    for (int i = 0; i < n; ++i) {
        out += piece(i);
    }
    return out + "</body></html>";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tomewick;
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    auto count = [&](int n) { return static_cast<int>(n * scale); };
    struct Page {
        const char* name;
        std::string html;
    };
    const Page pages[] = {
        {"100,000 nested div", repeated(count(100000), [](int) { return std::string("<div>"); }) + "正文"},
        {"10,000 unclosed span b i",
         repeated(count(10000),
                  [](int i) { return "<span><b><i>第" + std::to_string(i) + "句话，正文在此。"; })},
        {"100,000 nested div with text",
         repeated(count(100000), [](int i) { return "<div>第" + std::to_string(i) + "段"; })},
        {"200,000 links", "<div id=\"list\"><dl>" + repeated(count(200000),
                                                             [](int i) {
                                                                 return "<dd><a href=\"/book/1/" +
                                                                        std::to_string(1000000 + i) +
                                                                        ".html\">第" + std::to_string(i + 1) +
                                                                        "章 少年出山</a></dd>";
                                                             })},
        {"one element, 20,000 attributes",
         "<div id=\"content\"" +
             repeated(count(20000), [](int i) { return " a" + std::to_string(i) + "=\"v\""; }) +
             ">正文</div>"},
    };
    std::printf("%-32s %10s %8s %8s %8s %8s %10s %10s %8s\n", "page", "bytes", "pass", "parse", "toc",
                "chapter", "suggest-toc", "suggest-ch", "estimate");
    for (const Page& page : pages) {
        MarkupShape shape;
        const double pass = seconds([&] { boundMarkup(page.html, &shape); });
        const double parse = seconds([&] { [[maybe_unused]] auto r = HtmlDocument::parse(page.html); });
        const double toc = seconds([&] {
            [[maybe_unused]] auto r =
                getChapterHyperlinks(page.html, "http://127.0.0.1/b/", 0, "dd", "", "", 0);
        });
        const double chapter = seconds([&] {
            [[maybe_unused]] auto r =
                pageTextFromHtml(page.html, 3, "div", "id", "content", 3, 0, 0, "", "", 1);
        });
        const double suggestToc =
            seconds([&] { [[maybe_unused]] auto r = proposeTocRules(page.html, "http://127.0.0.1/b/"); });
        const double suggestChapter = seconds([&] {
            [[maybe_unused]] auto r = proposeChapterRules({{"http://127.0.0.1/b/1.html", page.html}});
        });
        std::printf("%-32s %10zu %8.3f %8.3f %8.3f %8.3f %10.3f %10.3f %7zuM\n", page.name, page.html.size(),
                    pass, parse, toc, chapter, suggestToc, suggestChapter,
                    pageParseEstimate(page.html) >> 20);
    }
    return 0;
}

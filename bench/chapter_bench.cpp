// Chapter page: selecting the text element, turning it into text and cleaning it, against a bare parse.

#include <cstdio>

#include "bench_support.h"
#include "engine/chapter_capture.h"

int main(int argc, char** argv) {
    using namespace tomewick;
    const std::string html = bench::loadPage(argc, argv, "biquge-info/chapter.html");

    std::size_t length = 0;
    const double bare = bench::medianMicros([&] { bench::bareParse(html); });
    const double work = bench::medianMicros([&] {
        auto text = pageTextFromHtml(html, 3, "div", "id", "content", 3, 0, 0, "^.*笔趣阁.*$", "", 1);
        length = text ? text->size() : 0;
    });
    std::printf("%zu bytes of text\n", length);
    return bench::report("chapter page", bare, work, 2.0);
}

// Table of contents: the links and names of the 687-chapter page against a bare parse of it.

#include <cstdio>

#include "bench_support.h"
#include "engine/directory.h"

int main(int argc, char** argv) {
    using namespace tomewick;
    const std::string html = bench::loadPage(argc, argv, "biquge-info/toc.html");
    const std::string url = "http://www.biquge.info/10_10240/";

    std::size_t links = 0;
    const double bare = bench::medianMicros([&] { bench::bareParse(html); });
    const double work = bench::medianMicros([&] {
        auto result = getChapterHyperlinks(html, url, 0, "dd", "", "", 0);
        links = result ? result->urls.size() : 0;
    });
    std::printf("%zu links\n", links);
    return bench::report("table of contents", bare, work, 1.5);
}

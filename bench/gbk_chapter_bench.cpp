// A real chapter page in GBK, declared as such, read as the engine reads a page set to "自动检测":
// deciding the encoding, decoding, and extracting the text, against a bare parse of the decoded text.
// The saved page is UTF-8; it is written in GBK (GB18030) here, its charset label changed to gbk.
// TOMEWICK_BENCH_ONLY=bare|twice|once runs one way TOMEWICK_BENCH_RUNS (100) times for callgrind.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "engine/chapter_capture.h"
#include "engine/constants.h"

int main(int argc, char** argv) {
    using namespace tomewick;
    const std::string utf8 = bench::loadPage(argc, argv, "biquge-info/chapter.html");
    auto encoded = encodeText(utf8, "GB18030");
    if (!encoded) {
        std::fprintf(stderr, "cannot write the page in GBK\n");
        return 2;
    }
    HttpResponse page;
    page.status = 200;
    page.body = *encoded;
    for (std::string_view label : {"charset=UTF-8", "charset=utf-8"}) {
        if (const std::size_t at = page.body.find(label); at != std::string::npos) {
            page.body.replace(at, label.size(), "charset=gbk");
        }
    }
    page.headers.emplace_back("Content-Type", "text/html");
    const std::string decoded = decodeLenient(page.body, "GB18030");

    auto extract = [](const std::string& html) {
        return pageTextFromHtml(html, 3, "div", "id", "content", 3, 0, 0, "^.*笔趣阁.*$", "", 1);
    };
    std::string code;
    const std::optional<HttpResponse> response = page;
    auto readTwice = [&] {
        const std::string name = resolvePageCode(response, STR_CODE_DETECT);
        [[maybe_unused]] auto text = extract(getHtmlContent(page, 1, name));
    };
    auto readOnce = [&] {
        [[maybe_unused]] auto text = extract(decodePageContent(page, STR_CODE_DETECT, code));
    };
    // For instruction counts (valgrind --tool=callgrind): one way of reading, 100 times, untimed.
    if (const char* only = std::getenv("TOMEWICK_BENCH_ONLY")) {
        const std::string way = only;
        const char* runs = std::getenv("TOMEWICK_BENCH_RUNS");
        for (int i = 0, n = runs ? std::atoi(runs) : 100; i < n; ++i) {
            if (way == "bare") {
                bench::bareParse(decoded);
            } else if (way == "twice") {
                readTwice();
            } else {
                readOnce();
            }
        }
        return 0;
    }
    const double bare = bench::medianMicros([&] { bench::bareParse(decoded); });
    // As pages were read before: the encoding decided by a trial decoding, then the page decoded again.
    const double twice = bench::medianMicros(readTwice);
    const double once = bench::medianMicros(readOnce);
    std::printf("GBK chapter (%zu bytes, decided %s): decoded twice %.0f us (ratio %.2f)\n", page.body.size(),
                code.c_str(), twice, twice / bare);
    return bench::report("GBK chapter page, decoded once", bare, once, 1.3);
}

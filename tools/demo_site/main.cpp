// tomewick-demo-site: the demo novel site on 127.0.0.1 until Ctrl+C.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "demo_site.h"

namespace {

std::atomic<bool> g_stop{false};

void onSignal(int) {
    g_stop = true;
}

bool readNumber(const char* text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 1000000) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// The rules of one book in the form `tomewick-cli --rule` takes.
int printRules(const std::string& id) {
    for (const auto& book : tomewick::demo::demoBooks(1, true)) {
        if (book.id == id) {
            for (const auto& [key, value] : book.rules) {
                std::printf("%s=%s\n", key.c_str(), value.c_str());
            }
            return 0;
        }
    }
    std::fprintf(stderr, "no book %s\n", id.c_str());
    return 2;
}

int usage() {
    std::fputs(
        "usage: tomewick-demo-site [--port N] [--latency MS] [--fail-every N] [--big N] [--keep-alive N]\n"
        "                          [--compress] [--rate N] [--retry-after S] [--ban-every N]\n"
        "                          [--refuse-every N] [--empty-every N]\n"
        "                          [--ad-every N] [--grow-from N] [--grow-by N] [--drop N]\n"
        "                          [--another-book N] [--guarded]\n"
        "                          [--layout "
        "original|no-chapter-list|no-book-name|no-chapter-text|short-chapters]\n"
        "       tomewick-demo-site --rules BOOK   (utf8, gbk, seq, pic, big, guard or script: its rules, "
        "one KEY=VALUE a line)\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    tomewick::demo::DemoOptions options;
    int port = 8808;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        }
        if (arg == "--compress") {
            options.compress = true;
            continue;
        }
        if (arg == "--guarded") {
            options.guardedBooks = true;
            continue;
        }
        if (i + 1 >= argc) {
            return usage();
        }
        if (arg == "--rules") {
            return printRules(argv[i + 1]);
        }
        if (arg == "--layout") {
            const std::string name = argv[++i];
            using tomewick::demo::DemoLayout;
            options.layout = name == "original"          ? DemoLayout::Original
                             : name == "no-chapter-list" ? DemoLayout::NoChapterList
                             : name == "no-book-name"    ? DemoLayout::NoBookName
                             : name == "no-chapter-text" ? DemoLayout::NoChapterText
                             : name == "short-chapters"  ? DemoLayout::ShortChapters
                                                         : static_cast<DemoLayout>(-1);
            if (static_cast<int>(options.layout) < 0) {
                return usage();
            }
            continue;
        }
        int* target = arg == "--port"           ? &port
                      : arg == "--latency"      ? &options.latencyMs
                      : arg == "--fail-every"   ? &options.failEvery
                      : arg == "--big"          ? &options.bigChapters
                      : arg == "--keep-alive"   ? &options.keepAliveRequests
                      : arg == "--rate"         ? &options.ratePerSecond
                      : arg == "--retry-after"  ? &options.retryAfterSeconds
                      : arg == "--ban-every"    ? &options.banEvery
                      : arg == "--refuse-every" ? &options.refuseEvery
                      : arg == "--empty-every"  ? &options.emptyEvery
                      : arg == "--ad-every"     ? &options.adEvery
                      : arg == "--grow-from"    ? &options.growFrom
                      : arg == "--grow-by"      ? &options.growBy
                      : arg == "--drop"         ? &options.dropOnRevisit
                      : arg == "--another-book" ? &options.anotherBookFrom
                                                : nullptr;
        if (!target || !readNumber(argv[++i], *target)) {
            return usage();
        }
    }

    tomewick::demo::DemoSite site(options);
    if (site.start(port) < 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("demo site at %s\n", site.url("/").c_str());
    for (const auto& book : site.books()) {
        std::printf("%-5s %s (%s, %zu chapters): %s\n", book.id.c_str(), book.name.c_str(), book.code.c_str(),
                    book.chapterTitles.size(), site.url(book.tocPath).c_str());
    }
    std::fflush(stdout);
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    site.stop();
    std::printf("stopped after %d requests (%d answered 429)\n", site.requestCount(), site.limitedCount());
    return 0;
}

// Size and writing time of an EPUB book from chapter files like the demo site's (about 1.4 KB of text
// each), with the book's information and the demo site's cover image, as EPUB 3 and as EPUB 2. Prints
// the figures; the book is left for epubcheck when a path is given.
//   epub_size_bench [BOOK] [CHAPTERS, default 10000]

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_site/demo_site.h"
#include "engine/file_utils.h"
#include "storage/program_folder.h"
#include "tasks/epub_writer.h"

namespace fs = std::filesystem;
using namespace tomewick;

int main(int argc, char** argv) {
    const int chapters = argc > 2 ? std::atoi(argv[2]) : 10000;
    const fs::path dir = fs::temp_directory_path() / ("tomewick-bench-epub-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const demo::DemoSite site(demo::DemoOptions{0, 0, chapters});
    std::vector<fs::path> files;
    for (int i = 0; i < chapters; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%05d 第%d章 长夜.txt", i + 1, i + 1);
        files.push_back(dir / name);
        if (Status written = writeTextFile(files.back(), site.chapterText("big", i), "UTF-8");
            !written.ok()) {
            std::fprintf(stderr, "%s\n", written.error().c_str());
            return 1;
        }
    }
    // The demo book's cover: a 1×1 PNG, so the figures are the book's own.
    constexpr unsigned char kPng[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00,
        0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01,
        0x0d, 0x0a, 0x2d, 0xb4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    const fs::path cover = dir / "cover.png";
    std::FILE* out = std::fopen(cover.c_str(), "wb");
    if (out == nullptr || std::fwrite(kPng, 1, sizeof kPng, out) != sizeof kPng || std::fclose(out) != 0) {
        std::fprintf(stderr, "cannot write %s\n", cover.c_str());
        return 1;
    }
    BookInfo info;
    info.author = "苏墨";
    info.description = "一位画师走遍山河，把见闻画进书里。";
    info.category = "游记";
    const fs::path book = argc > 1 ? fs::path(argv[1]) : dir / "长夜行.epub";
    // The first, untimed, book reads the chapter files in: neither timed form pays for a cold cache.
    for (int version : {0, 2, 3}) {
        ePublication epub("长夜行", book, "w", "UTF-8", files, currentExecutableDir() / "template", "bench");
        epub.setVersion(version == 0 ? 3 : version);
        epub.setBookInfo(info);
        epub.setCover(cover);
        const auto start = std::chrono::steady_clock::now();
        const Status written = epub.cradte_ePubBook();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (version == 0) {
            continue;
        }
        std::printf("EPUB %d of %d chapters: %s, %.3f MB, written in %.3f s\n", version, chapters,
                    written ? "written" : written.error().c_str(),
                    static_cast<double>(fs::file_size(book)) / 1e6, seconds);
    }
    fs::remove_all(dir);
    return 0;
}

// Size and writing time of an EPUB book from chapter files like the demo site's (about 1.4 KB of text
// each), as EPUB 3 and as EPUB 2. Prints the figures; the book is left for epubcheck when a path is given.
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
    const fs::path book = argc > 1 ? fs::path(argv[1]) : dir / "长夜行.epub";
    for (int version : {2, 3}) {
        ePublication epub("长夜行", book, "w", "UTF-8", files, currentExecutableDir() / "template", "bench");
        epub.setVersion(version);
        const auto start = std::chrono::steady_clock::now();
        const Status written = epub.cradte_ePubBook();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("EPUB %d of %d chapters: %s, %.2f MB, written in %.2f s\n", version, chapters,
                    written ? "written" : written.error().c_str(),
                    static_cast<double>(fs::file_size(book)) / 1e6, seconds);
    }
    fs::remove_all(dir);
    return 0;
}

// Importing a large rule exchange file: N presets (default 100,000) written as one export file, then
// imported into an empty program folder. Prints the file size, the import time and the peak memory.
//   import_bench [N]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_folder.h"
#include "sites/exchange_file.h"
#include "sites/ini_file.h"
#include "sites/preset_exchange.h"
#include "storage/rule_set.h"

using namespace tomewick;

namespace {

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Written section by section so the file is never held whole here either.
void writeExchangeFile(const std::filesystem::path& path, int count) {
    std::ofstream out(path, std::ios::binary);
    RuleSet rules;
    rules.DirTagName = "dd";
    rules.ContentTagName = "div";
    rules.ContentAttrName = "id";
    rules.ContentAttrValue = "content";
    rules.CleanAd1 = "^.*(本章未完|www\\.demo-novel\\.test).*\\n?";
    std::vector<ExchangePreset> one(1);
    for (int i = 0; i < count; ++i) {
        ExchangePreset& p = one[0];
        p.site.name = "预设网站" + std::to_string(i);
        p.site.code = "GBK";
        p.site.textCode = "同目录页";
        p.site.domain = "http://www" + std::to_string(i) + ".example.com";
        p.site.url = p.site.domain + "/book/1/";
        p.site.note = "第一行\n第二行";
        p.rules.clear();
        for (const RuleKeyInfo& info : STRS_RULES_DEFINE_NAMES) {
            p.rules.emplace_back(std::string(info.key), rules.get(info.key));
        }
        std::vector<IniSection> sections = buildExportSections(one);
        if (i > 0) {
            sections.erase(sections.begin());  // one version section for the whole file
        } else {
            sections.front().entries.back().raw = std::to_string(count);
        }
        out << writeIni(sections);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    bench::BenchFolder source("tomewick-import-bench-", "file");
    const std::filesystem::path file = source.dir / "presets.ini";
    writeExchangeFile(file, count);
    const long before = peakKilobytes();

    bench::BenchFolder target("tomewick-import-bench-", "target");
    const auto start = std::chrono::steady_clock::now();
    auto report = importPresets(target.folder, file);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!report || report->imported != count) {
        std::fprintf(stderr, "import failed: %s\n",
                     report ? plainMessage(importMessage(*report)).c_str() : report.error().c_str());
        return 1;
    }
    std::printf("presets %d, file %.1f MB, import %.2f s, peak memory %.1f MB (%.1f MB before the import)\n",
                count, static_cast<double>(std::filesystem::file_size(file)) / 1e6, seconds,
                static_cast<double>(peakKilobytes()) / 1024.0, static_cast<double>(before) / 1024.0);
    return 0;
}

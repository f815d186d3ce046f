#pragma once

// Shared pieces of the timing programs: reading a saved page and timing a job.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gumbo.h>

#include "engine/encoding.h"
#include "engine/fetch.h"

namespace tomewick::bench {

// A page as the engine sees it after fetching: decoded, whitespace between tags removed.
inline std::string loadPage(int argc, char** argv, const std::string& relative) {
    std::filesystem::path file;
    if (argc > 1) {
        file = argv[1];
    } else if (const char* dir = std::getenv("TOMEWICK_REAL_PAGES")) {
        file = std::filesystem::path(dir) / relative;
    } else {
        file = std::filesystem::path("../shared/real-pages") / relative;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr,
                     "cannot read %s (give the page as the first argument or set TOMEWICK_REAL_PAGES)\n",
                     file.string().c_str());
        std::exit(2);
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return removeBlankBetweenTags(decodeLenient(bytes, "UTF-8"));
}

// Median time of one run in microseconds, over `rounds` rounds of `runs` runs.
inline double medianMicros(const std::function<void()>& job, int rounds = 15, int runs = 40) {
    job();  // warm caches and compiled expressions
    std::vector<double> perRun;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < runs; ++i) {
            job();
        }
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        perRun.push_back(spent.count() / runs);
    }
    std::sort(perRun.begin(), perRun.end());
    return perRun[perRun.size() / 2];
}

inline void bareParse(const std::string& html) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    gumbo_destroy_output(&kGumboDefaultOptions, output);
}

inline int report(const char* what, double bare, double work, double target) {
    const double ratio = work / bare;
    std::printf("%s: bare Gumbo parse %.0f us, with extraction %.0f us, ratio %.2f (target <= %.1f) %s\n",
                what, bare, work, ratio, target, ratio <= target ? "ok" : "OVER");
    return 0;
}

}  // namespace tomewick::bench

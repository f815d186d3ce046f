// Parses a saved page N times with bare Gumbo, for instruction counts under callgrind: the difference
// between two counts divided by the difference of N is one parse.
//   gumbo_parse_count PAGE N

#include <cstdlib>

#include "bench_support.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: gumbo_parse_count PAGE N\n");
        return 2;
    }
    const std::string html = tomewick::bench::loadPage(2, argv, "");
    const int n = std::atoi(argv[2]);
    for (int i = 0; i < n; ++i) {
        tomewick::bench::bareParse(html);
    }
    return 0;
}

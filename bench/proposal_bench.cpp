// Rules found for the user: the proposal on a contents page (the saved 687-link page and a generated
// 3,000-link one) and on a chapter page, against a bare parse of the same page.

#include <cstdio>

#include "bench_support.h"
#include "demo_site/demo_books.h"
#include "engine/rule_proposal.h"

int main(int argc, char** argv) {
    using namespace tomewick;
    const std::string saved = bench::loadPage(argc, argv, "biquge-info/toc.html");
    const std::string big =
        removeBlankBetweenTags(demo::buildDemoContent(3000).pages.at("/big/index.html").body);
    const std::string chapter =
        bench::loadPage(argc > 2 ? argc - 1 : 1, argc > 2 ? argv + 1 : argv, "biquge-info/chapter.html");

    struct Job {
        const char* what;
        const std::string* html;
        bool toc;
    } jobs[] = {{"contents proposal, 687 links", &saved, true},
                {"contents proposal, 3000 links", &big, true},
                {"chapter proposal", &chapter, false}};
    for (const Job& job : jobs) {
        std::size_t rules = 0;
        const double bare = bench::medianMicros([&] { bench::bareParse(*job.html); }, 9, 10);
        const double work = bench::medianMicros(
            [&] {
                RuleProposal p = job.toc
                                     ? proposeTocRules(*job.html, "http://127.0.0.1/10_10240/")
                                     : proposeChapterRules({{"http://127.0.0.1/10_10240/1.html", *job.html}});
                rules = p.rules.size();
            },
            9, 10);
        std::printf("%zu rules\n", rules);
        bench::report(job.what, bare, work, 3.0);
    }
    return 0;
}

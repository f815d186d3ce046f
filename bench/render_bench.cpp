// 浏览器渲染 against the demo site's script book: time per rendered chapter against a fetched one, and
// the browser's memory (all its processes) while Thread 8 renders at once.

#include <dirent.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "demo_site/demo_site.h"
#include "engine/chapter_capture.h"
#include "engine/page_renderer.h"
#include "support/demo_rules.h"

using namespace tomewick;
using Clock = std::chrono::steady_clock;

namespace {

// Resident kilobytes of every process carrying this process's browser mark.
long browserResidentKb() {
    const std::string mark = "TOMEWICK_BROWSER_OWNER=" + std::to_string(::getpid());
    long total = 0;
    DIR* proc = ::opendir("/proc");
    while (dirent* e = proc ? ::readdir(proc) : nullptr) {
        const std::string pid = e->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream env("/proc/" + pid + "/environ", std::ios::binary);
        std::stringstream all;
        all << env.rdbuf();
        if (all.str().find(mark) == std::string::npos) {
            continue;
        }
        std::ifstream status("/proc/" + pid + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmRSS:", 0) == 0) {
                total += std::stol(line.substr(6));
            }
        }
    }
    if (proc) {
        ::closedir(proc);
    }
    return total;
}

ChapterTexts capture(const demo::DemoSite& site, const demo::DemoBook& book, const std::string& path) {
    const RuleSet r = test::demoRuleSet(book);
    return getChapterTexts(site.url(path), "UTF-8", r.ContentModel, r.ContentTagName, r.ContentAttrName,
                           r.ContentAttrValue, 0, r.PageModel, 1, r.PageUrl, r.TrimModel, r.DelAhead,
                           r.DelBehind, r.CleanAd1, r.CleanAd2, r.AdRegular, 15, 0);
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

int main() {
    demo::DemoOptions options;
    options.guardedBooks = true;
    demo::DemoSite site(options);
    if (site.start() < 0) {
        return 1;
    }
    demo::DemoBook script, guard;
    for (const auto& b : site.books()) {
        script = b.id == "script" ? b : script;
        guard = b.id == "guard" ? b : guard;
    }
    constexpr int kRounds = 5;
    auto t = Clock::now();
    for (int i = 0; i < kRounds * 8; ++i) {
        capture(site, guard, "/guard/1.html");
    }
    std::printf("fetched chapter: %.1f ms\n", msSince(t) / (kRounds * 8));

    FetchContext context;
    context.profile.render = RENDER_CHAPTERS;
    context.renderer = rendererFor(context.profile, 8);
    t = Clock::now();
    if (Status started = context.renderer->start(); !started) {
        std::printf("%s\n", started.error().c_str());
        return 1;
    }
    std::printf("browser start: %.0f ms, %ld KB resident idle\n", msSince(t), browserResidentKb());
    {
        FetchContextScope scope(&context);
        t = Clock::now();
        for (int i = 1; i <= 8; ++i) {
            capture(site, script, "/script/" + std::to_string(i) + ".html");
        }
        std::printf("rendered chapter, one at a time: %.0f ms\n", msSince(t) / 8);
    }
    std::atomic<bool> done{false};
    long peak = 0;
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak, browserResidentKb());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    t = Clock::now();
    std::vector<std::thread> workers;
    for (int w = 1; w <= 8; ++w) {
        workers.emplace_back([&, w] {
            FetchContextScope scope(&context);
            for (int round = 0; round < kRounds; ++round) {
                capture(site, script, "/script/" + std::to_string(w) + ".html");
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    const double wall = msSince(t);
    done = true;
    sampler.join();
    std::printf(
        "rendered chapter at Thread 8: %.0f ms each (%.0f ms wall for %d), browser peak %ld MB resident\n",
        wall / (8 * kRounds), wall, 8 * kRounds, peak / 1024);
    context.renderer->close();
    return 0;
}

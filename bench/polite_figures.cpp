// Polite capture on the real clock against three misbehaving demo sites, each capture several times
// from a fresh program folder (nothing learned): the median and range of the wall time, and whether
// every chapter came out right. Prints figures; asserts nothing.
//
//   polite_figures [runs] [faulty chapters] [limited chapters]     defaults: 3 20000 1000
//
//   faulty   every 7th request 500, every 11th 429 without Retry-After, every 13th an empty 200:
//            polite against plain capture (goal: polite at most 1.3x plain)
//   limited  429 with Retry-After: 1 beyond 40 requests a second (goal: within 1.3x chapters / 40)
//   banned   the same limit, and a ban page served as 200 for every 13th request whatever the pace
//            (goal: the pace the limit allows, the banned chapters retried)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "demo_site/demo_books.h"
#include "demo_site/demo_site.h"
#include "storage/program_folder.h"
#include "storage/task_store.h"
#include "support/paced_capture.h"
#include "tasks/capture_runner.h"

using namespace tomewick;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kThreads = 64;
constexpr int kLimit = 40;

struct Folder : bench::BenchFolder {
    explicit Folder(const std::string& name) : BenchFolder("tomewick-figures-", name) {}
};

struct Run {
    double seconds = 0;
    bool finished = false;
    int right = 0;  // chapters whose every line is in the output, in order
    int requests = 0;
    int passes = 0;
};

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Chapters whose lines all appear in `text` after the previous chapter's: a missing, empty, banned or
// misplaced chapter breaks the count for itself only.
int rightChapters(const std::string& text, const std::vector<std::string>& expected) {
    int right = 0;
    std::size_t at = 0;
    for (const auto& chapter : expected) {
        std::size_t pos = at;
        bool ok = true;
        std::istringstream lines(chapter);
        for (std::string line; std::getline(lines, line);) {
            if (line.empty()) {
                continue;
            }
            const std::size_t found = text.find(line, pos);
            if (found == std::string::npos) {
                ok = false;
                break;
            }
            pos = found + line.size();
        }
        if (ok) {
            ++right;
            at = pos;
        }
    }
    return right;
}

Run capture(const demo::DemoOptions& options, int chapters, bool polite,
            const std::vector<std::string>& expected) {
    Run run;
    demo::DemoSite site(options);
    if (site.start() < 0) {
        std::fprintf(stderr, "demo site did not start\n");
        return run;
    }
    Folder f(polite ? "polite" : "plain");
    const std::int64_t id = test::storeBigBook(f.folder, site.url("/"), chapters, "长夜行", SAVE_MERGE_KEEP);
    RunnerConfig config;
    config.folder = f.folder;
    config.taskId = id;
    config.mode = CAPTURE_MULTI;
    config.threads = kThreads;
    config.autoTry = 10;
    config.polite = PoliteOptions{polite, {}};
    CaptureRunner runner(config, {});
    if (Status loaded = runner.load(); !loaded.ok()) {
        std::fprintf(stderr, "task not loaded: %s\n", loaded.error().c_str());
        return run;
    }
    const int requests0 = site.requestCount();
    const auto start = Clock::now();
    runner.autoCaptureAction();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.requests = site.requestCount() - requests0;
    run.finished = runner.finished();
    run.passes = runner.passesRun();
    if (auto task = loadTask(f.folder, id); task.ok()) {
        run.right = rightChapters(readAll(task->filename), expected);
    }
    return run;
}

struct Figures {
    double median = 0, low = 0, high = 0;
    int allRight = 0;  // runs that finished with every chapter right
};

Figures summarise(std::vector<Run> runs, int chapters) {
    Figures fig;
    std::vector<double> s;
    for (const auto& r : runs) {
        s.push_back(r.seconds);
        fig.allRight += r.finished && r.right == chapters;
    }
    std::sort(s.begin(), s.end());
    if (!s.empty()) {
        fig.low = s.front();
        fig.high = s.back();
        fig.median = s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
    }
    return fig;
}

Figures measure(const char* label, const demo::DemoOptions& options, int chapters, bool polite, int runs) {
    const std::vector<std::string> expected = demo::buildDemoContent(chapters).texts["big"];
    std::vector<Run> done;
    for (int i = 0; i < runs; ++i) {
        const Run r = capture(options, chapters, polite, expected);
        std::printf(
            "  %s run %d: %.2f s, %d requests, %d passes, finished %s, %d of %d chapters right (load %s)\n",
            label, i + 1, r.seconds, r.requests, r.passes, r.finished ? "yes" : "NO", r.right, chapters,
            loadAverage().c_str());
        std::fflush(stdout);
        done.push_back(r);
    }
    const Figures fig = summarise(done, chapters);
    std::printf("%s: median %.2f s, range %.2f-%.2f s, %d of %d runs with every chapter right\n", label,
                fig.median, fig.low, fig.high, fig.allRight, runs);
    std::fflush(stdout);
    return fig;
}

demo::DemoOptions bigSite(int chapters) {
    demo::DemoOptions o;
    o.bigChapters = chapters;
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int faultyChapters = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20000;
    const int limitedChapters = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1000;
    std::printf("Thread %d, %d runs each, load at start %s\n", kThreads, runs, loadAverage().c_str());

    demo::DemoOptions faulty = bigSite(faultyChapters);
    faulty.failEvery = 7;
    faulty.refuseEvery = 11;
    faulty.emptyEvery = 13;
    std::printf("faulty site, %d chapters:\n", faultyChapters);
    const Figures plain = measure("plain (PoliteCapture 0)", faulty, faultyChapters, false, runs);
    const Figures polite = measure("polite (PoliteCapture 1)", faulty, faultyChapters, true, runs);
    std::printf("faulty site: polite / plain = %.2fx (goal at most 1.3x)\n",
                plain.median > 0 ? polite.median / plain.median : 0.0);

    demo::DemoOptions limited = bigSite(limitedChapters);
    limited.ratePerSecond = kLimit;
    limited.retryAfterSeconds = 1;
    const double ideal = static_cast<double>(limitedChapters) / kLimit;
    std::printf("rate-limited site (%d a second, Retry-After 1), %d chapters, chapters / limit = %.1f s:\n",
                kLimit, limitedChapters, ideal);
    const Figures rate = measure("polite, rate limit", limited, limitedChapters, true, runs);
    std::printf("rate-limited site: %.2fx chapters / limit (goal at most 1.3x)\n", rate.median / ideal);

    demo::DemoOptions banned = limited;
    banned.banEvery = 13;
    std::printf("ban page every 13th request under the same limit, %d chapters:\n", limitedChapters);
    const Figures ban = measure("polite, bans and rate limit", banned, limitedChapters, true, runs);
    std::printf("banned site: %.2fx chapters / limit (requests needed: about %.2fx)\n", ban.median / ideal,
                13.0 / 12.0);
    std::printf("load at end %s\n", loadAverage().c_str());
    return 0;
}

// Polite capture against a misbehaving demo site, on a virtual clock (minutes of Retry-After and
// spacing pass at once): the share of 429s at Thread 64 under a 20-a-second limit, then the next
// task at the learned pace; a soft ban every 13th request with ad pages; 500s, bans and a 4-a-second
// limit together (also alone: polite_bench combined); and, for callgrind, one
// capture with every check on or off against a site in another process. Prints figures; asserts nothing.
//
//   polite_bench                       rate limit and soft-ban figures
//   polite_bench cpu on|off URL        200 chapters of the "big" book at URL (a running
//                                      tomewick-demo-site --big 200), for valgrind --tool=callgrind

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bench_folder.h"
#include "demo_site/demo_misbehaviour.h"
#include "demo_site/demo_site.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"
#include "storage/site_pace_store.h"
#include "storage/task_store.h"
#include "support/demo_rules.h"
#include "support/paced_capture.h"
#include "support/virtual_clock.h"
#include "tasks/capture_runner.h"
#include "tasks/zip_writer.h"

namespace fs = std::filesystem;
using namespace tomewick;

namespace {

struct Folder : bench::BenchFolder {
    explicit Folder(const std::string& name) : BenchFolder("tomewick-bench-", name) {}
};

double share(int part, int whole) {
    return whole > 0 ? 100.0 * part / whole : 0.0;
}

void rateLimit(int chapters, int threads) {
    test::VirtualClock clock;
    demo::DemoOptions options;
    options.bigChapters = chapters;
    options.ratePerSecond = 20;
    options.retryAfterSeconds = 1;
    options.clock = [&clock] { return clock.steadyNow(); };
    demo::DemoSite site(options);
    const int port = site.start();
    Folder f("polite-rate");
    const std::int64_t first = test::storeBigBook(f.folder, site.url("/"), chapters, "第一本");
    const test::PacedRun a = test::capturePaced(f.folder, first, site, clock, threads);
    std::printf(
        "rate 20/s, Retry-After 1, %d chapters, Thread %d: finished %s, %d requests, %d answered 429 "
        "(%.2f %%); after the first 100: %d of %d (%.2f %%); %.1f s virtual, %.2f s real\n",
        chapters, threads, a.runner->finished() ? "yes" : "NO", a.requests, a.limited,
        share(a.limited, a.requests), a.limitedAfter100, a.requestsAfter100,
        share(a.limitedAfter100, a.requestsAfter100), a.virtualSeconds, a.realSeconds);
    if (auto learned = loadSitePace(f.folder, "127.0.0.1", port); learned && *learned) {
        std::printf("  learned: %d at once, %lld ms apart (%.1f a second)\n", (*learned)->threads,
                    static_cast<long long>((*learned)->delayMs),
                    (*learned)->delayMs > 0 ? 1000.0 / static_cast<double>((*learned)->delayMs) : 0.0);
    }
    const std::int64_t second = test::storeBigBook(f.folder, site.url("/"), chapters, "第二本");
    const test::PacedRun b = test::capturePaced(f.folder, second, site, clock, threads);
    std::printf(
        "  next task at the learned pace: finished %s, %d requests, %d answered 429 (%.2f %%); %.1f s "
        "virtual "
        "(%.1f a second)\n",
        b.runner->finished() ? "yes" : "NO", b.requests, b.limited, share(b.limited, b.requests),
        b.virtualSeconds, b.virtualSeconds > 0 ? chapters / b.virtualSeconds : 0.0);
}

void softBan(int chapters, int threads) {
    test::VirtualClock clock;
    demo::DemoOptions options;
    options.bigChapters = chapters;
    options.banEvery = 13;
    options.adEvery = chapters / 3;  // three chapters
    options.clock = [&clock] { return clock.steadyNow(); };
    demo::DemoSite site(options);
    site.start();
    Folder f("polite-ban");
    const std::int64_t id = test::storeBigBook(f.folder, site.url("/"), chapters, "封禁测试", 6);
    const test::PacedRun r = test::capturePaced(f.folder, id, site, clock, threads);
    const CaptureRunner* owned = r.runner.get();
    const IntegrityReport report = owned->integrityReport();
    int banned = 0, ads = 0;
    auto task = loadTask(f.folder, id);
    if (auto entries = readZipArchive(task->filename)) {
        for (const auto& e : *entries) {
            banned += e.data.find("访问太频繁") != std::string::npos;
            ads += e.data.find("手打中") != std::string::npos;
        }
    }
    std::string check = "epubcheck not installed";
    if (fs::exists("/usr/bin/epubcheck")) {
        const std::string cmd = "java -jar /usr/bin/epubcheck -q '" + task->filename + "' > /dev/null 2>&1";
        check = std::system(cmd.c_str()) == 0 ? "epubcheck passes" : "epubcheck FAILS";
    }
    std::printf(
        "ban page every 13th request, ads for 3 chapters, %d chapters, Thread %d: finished %s, %d requests, "
        "refused %d block pages and %d short texts, report: %zu retried, clean %s; EPUB entries with ban "
        "text "
        "%d, with ad text %d; %s; %.1f s virtual, %.2f s real\n",
        chapters, threads, owned->finished() ? "yes" : "NO", r.requests,
        owned->rejectedCount(ChapterRejection::BlockPage), owned->rejectedCount(ChapterRejection::TooShort),
        report.retried.size(), report.clean() ? "yes" : "no", banned, ads, check.c_str(), r.virtualSeconds,
        r.realSeconds);
}

// Every 3rd request 500, every 5th a ban page served as 200, 429 with Retry-After: 1 beyond 4 a
// second, at the default Thread 10 and AutoTry 3. The 500s do not reach the limit, so 6 requests a
// second pass it, and 4 of 5 that pass are chapters: 3.2 chapters a second at best.
void combined(int chapters, int threads) {
    test::VirtualClock clock;
    demo::DemoOptions options;
    options.bigChapters = chapters;
    options.failEvery = 3;
    options.banEvery = 5;
    options.ratePerSecond = 4;
    options.retryAfterSeconds = 1;
    options.clock = [&clock] { return clock.steadyNow(); };
    demo::DemoSite site(options);
    site.start();
    Folder f("polite-combined");
    const std::int64_t id = test::storeBigBook(f.folder, site.url("/"), chapters, "三重故障");
    long long longest = 0;
    RunnerHooks hooks;
    hooks.paused = [&longest](const PauseEvent& e) { longest = std::max(longest, e.secondsLeft); };
    RunnerConfig config;
    config.folder = f.folder;
    config.taskId = id;
    config.mode = CAPTURE_MULTI;
    config.threads = threads;
    config.autoTry = 3;
    clock.drive(config, site);
    CaptureRunner runner(config, hooks);
    if (!runner.load().ok()) {
        std::fprintf(stderr, "task not loaded\n");
        return;
    }
    const int requests0 = site.requestCount(), limited0 = site.limitedCount();
    const auto start = clock.now();
    runner.autoCaptureAction();
    const double seconds = std::chrono::duration<double>(clock.now() - start).count();
    const int requests = site.requestCount() - requests0;
    // The requests this run needed, at the 6 a second that pass the limit.
    const double ideal = requests / 6.0;
    const auto counts = loadTaskCount(f.folder, id);
    const long long complete = counts ? counts->complete : -1;
    std::printf(
        "500 every 3rd, ban every 5th, 429 beyond 4 a second, %d chapters, Thread %d: finished %s, %lld "
        "complete, %d requests, %d answered 429, %d passes, longest wait shown %lld s; %.1f s virtual, "
        "%.2fx its requests / 6 a second (%.1f s)\n",
        chapters, threads, runner.finished() ? "yes" : "NO", complete, requests,
        site.limitedCount() - limited0, runner.passesRun(), longest, seconds, seconds / ideal, ideal);
}

int cpuRun(bool on, const std::string& base) {
    Folder f(on ? "polite-cpu-on" : "polite-cpu-off");
    const std::int64_t id = test::storeBigBook(f.folder, base, 200, "二百章");
    RunnerConfig config;
    config.folder = f.folder;
    config.taskId = id;
    config.mode = CAPTURE_MULTI;
    config.threads = 8;
    config.autoTry = 1;
    config.polite = PoliteOptions{on, {}};
    CaptureRunner runner(config, {});
    if (Status loaded = runner.load(); !loaded.ok()) {
        std::fprintf(stderr, "task not loaded: %s\n", loaded.error().c_str());
        return 1;
    }
    runner.autoCaptureAction();
    std::printf("200 chapters, polite %s: finished %s\n", on ? "on" : "off",
                runner.finished() ? "yes" : "NO");
    return runner.finished() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "cpu") {
        std::string base = argv[3];
        if (base.empty() || base.back() != '/') {
            base += '/';
        }
        return cpuRun(std::string(argv[2]) == "on", base);
    }
    if (argc == 2 && std::string(argv[1]) == "combined") {
        combined(300, 10);
        return 0;
    }
    rateLimit(1000, 64);
    softBan(200, 16);
    combined(300, 10);
    return 0;
}

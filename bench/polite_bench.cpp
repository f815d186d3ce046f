// Polite capture against a misbehaving demo site, on a virtual clock (minutes of Retry-After and
// spacing pass at once): the share of 429s at Thread 64 under a 20-a-second limit, then the next
// task at the learned pace; a soft ban every 13th request with ad pages; and, for callgrind, one
// capture with every check on or off against a site in another process. Prints figures; asserts nothing.
//
//   polite_bench                       rate limit and soft-ban figures
//   polite_bench cpu on|off URL        200 chapters of the "big" book at URL (a running
//                                      tomewick-demo-site --big 200), for valgrind --tool=callgrind

#include <unistd.h>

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
#include "engine/directory.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"
#include "storage/site_pace_store.h"
#include "storage/task_store.h"
#include "support/demo_rules.h"
#include "support/virtual_clock.h"
#include "tasks/capture_runner.h"
#include "tasks/zip_writer.h"

namespace fs = std::filesystem;
using namespace tomewick;

namespace {

struct Folder : bench::BenchFolder {
    explicit Folder(const std::string& name) : BenchFolder("tomewick-bench-", name) {}
};

// The big book's chapters at `base` ("http://127.0.0.1:port/"), stored without walking the contents.
std::int64_t storeBigBook(const ProgramFolder& folder, const std::string& base, int chapters,
                          const std::string& name, int saveModel = 0) {
    NewTask t;
    t.name = name;
    t.url = base + "big/index.html";
    t.code = "UTF-8";
    t.save = (folder.downloadDir() / name).string();
    t.saveModel = saveModel;
    t.rules = makeRuleList(test::demoRuleSet(test::demoBook("big")), "UTF-8", "UTF-8");
    for (int i = 1; i <= chapters; ++i)
        t.chapters.push_back({"第" + std::to_string(i) + "章", base + "big/" + std::to_string(i) + ".html"});
    return storeTask(folder, t).valueOr(0);
}

struct RunFigures {
    int requests = 0, limited = 0, requestsAfter100 = 0, limitedAfter100 = 0;
    double virtualSeconds = 0, realSeconds = 0;
    bool finished = false;
};

RunFigures runTask(const ProgramFolder& folder, std::int64_t id, demo::DemoSite& site,
                   test::VirtualClock& clock, int threads, RunnerHooks hooks = {},
                   CaptureRunner** out = nullptr) {
    RunFigures f;
    const int requests0 = site.requestCount(), limited0 = site.limitedCount();
    int requests100 = -1, limited100 = 0;
    auto rowChanged = hooks.rowChanged;
    hooks.rowChanged = [&](std::size_t row, bool scroll) {
        if (requests100 < 0 && site.requestCount() - requests0 >= 100) {
            requests100 = site.requestCount();
            limited100 = site.limitedCount();
        }
        if (rowChanged)
            rowChanged(row, scroll);
    };
    RunnerConfig config;
    config.folder = folder;
    config.taskId = id;
    config.mode = CAPTURE_MULTI;
    config.threads = threads;
    config.autoTry = 10;
    clock.drive(config, site);
    auto runner = std::make_unique<CaptureRunner>(config, hooks);
    if (Status loaded = runner->load(); !loaded.ok()) {
        std::fprintf(stderr, "task not loaded: %s\n", loaded.error().c_str());
        return f;
    }
    const auto startVirtual = clock.now();
    const auto startReal = std::chrono::steady_clock::now();
    runner->autoCaptureAction();
    f.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startReal).count();
    f.virtualSeconds = std::chrono::duration<double>(clock.now() - startVirtual).count();
    f.finished = runner->finished();
    f.requests = site.requestCount() - requests0;
    f.limited = site.limitedCount() - limited0;
    if (requests100 >= 0) {
        f.requestsAfter100 = site.requestCount() - requests100;
        f.limitedAfter100 = site.limitedCount() - limited100;
    }
    if (out) {
        *out = runner.release();
    }
    return f;
}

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
    site.start();
    Folder f("polite-rate");
    const std::int64_t first = storeBigBook(f.folder, site.url("/"), chapters, "第一本");
    const RunFigures a = runTask(f.folder, first, site, clock, threads);
    std::printf(
        "rate 20/s, Retry-After 1, %d chapters, Thread %d: finished %s, %d requests, %d answered 429 "
        "(%.2f %%); after the first 100: %d of %d (%.2f %%); %.1f s virtual, %.2f s real\n",
        chapters, threads, a.finished ? "yes" : "NO", a.requests, a.limited, share(a.limited, a.requests),
        a.limitedAfter100, a.requestsAfter100, share(a.limitedAfter100, a.requestsAfter100), a.virtualSeconds,
        a.realSeconds);
    if (auto learned = loadSitePace(f.folder, "127.0.0.1"); learned && *learned)
        std::printf("  learned: %d at once, %lld ms apart (%.1f a second)\n", (*learned)->threads,
                    static_cast<long long>((*learned)->delayMs),
                    (*learned)->delayMs > 0 ? 1000.0 / static_cast<double>((*learned)->delayMs) : 0.0);
    const std::int64_t second = storeBigBook(f.folder, site.url("/"), chapters, "第二本");
    const RunFigures b = runTask(f.folder, second, site, clock, threads);
    std::printf(
        "  next task at the learned pace: finished %s, %d requests, %d answered 429 (%.2f %%); %.1f s "
        "virtual "
        "(%.1f a second)\n",
        b.finished ? "yes" : "NO", b.requests, b.limited, share(b.limited, b.requests), b.virtualSeconds,
        b.virtualSeconds > 0 ? chapters / b.virtualSeconds : 0.0);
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
    const std::int64_t id = storeBigBook(f.folder, site.url("/"), chapters, "封禁测试", 6);
    CaptureRunner* runner = nullptr;
    const RunFigures r = runTask(f.folder, id, site, clock, threads, {}, &runner);
    std::unique_ptr<CaptureRunner> owned(runner);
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
        chapters, threads, r.finished ? "yes" : "NO", r.requests,
        owned->rejectedCount(ChapterRejection::BlockPage), owned->rejectedCount(ChapterRejection::TooShort),
        report.retried.size(), report.clean() ? "yes" : "no", banned, ads, check.c_str(), r.virtualSeconds,
        r.realSeconds);
}

int cpuRun(bool on, const std::string& base) {
    Folder f(on ? "polite-cpu-on" : "polite-cpu-off");
    const std::int64_t id = storeBigBook(f.folder, base, 200, "二百章");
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
        if (base.empty() || base.back() != '/')
            base += '/';
        return cpuRun(std::string(argv[2]) == "on", base);
    }
    rateLimit(1000, 64);
    softBan(200, 16);
    return 0;
}

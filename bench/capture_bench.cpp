// Capture throughput against the demo site with 50 ms per request, the time to store a large task,
// and the resident memory of a large capture. Prints figures; asserts nothing.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_folder.h"
#include "demo_site/demo_site.h"
#include "engine/directory.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"
#include "storage/task_store.h"
#include "support/demo_rules.h"
#include "tasks/capture_runner.h"

namespace fs = std::filesystem;
using namespace tomewick;
using Clock = std::chrono::steady_clock;

namespace {

struct Folder : bench::BenchFolder {
    explicit Folder(const std::string& name) : BenchFolder("tomewick-bench-", name) {}
};

RuleSet bigBookRules() {
    return test::demoRuleSet(test::demoBook("big"));
}

NewTask bigTask(const demo::DemoSite& site, const ProgramFolder& folder, int chapters) {
    NewTask t;
    t.name = "长夜行";
    t.url = site.url("/big/index.html");
    t.code = "UTF-8";
    t.save = (folder.downloadDir() / t.name).string();
    t.rules = makeRuleList(bigBookRules(), "UTF-8", "UTF-8");
    // The contents page itself would cost one more request per run; the links are those it lists.
    const RuleSet r = bigBookRules();
    DirectoryResult dir =
        getPageChapterHyperlinks(t.url, "UTF-8", r.DirPage, r.DirPageModel, r.DirPageUrl, r.DirModel,
                                 r.DirTagName, r.DirAttrName, r.DirAttrValue, r.DirRegular);
    for (const auto& page : dir.pages) {
        for (std::size_t i = 0; i < page.urls.size() && static_cast<int>(t.chapters.size()) < chapters; ++i) {
            t.chapters.push_back({page.names[i], page.urls[i]});
        }
    }
    return t;
}

long maxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void throughput(int threads, int chapters, int latency) {
    demo::DemoSite site(demo::DemoOptions{0, 0, chapters});
    site.start();
    Folder f("throughput");
    NewTask task = bigTask(site, f.folder, chapters);
    site.stop();
    demo::DemoSite slow(demo::DemoOptions{latency, 0, chapters});
    const int port = slow.start();
    // The stored addresses point at the first site's port: rewrite them for the slow one.
    const std::string oldBase = site.url("/"), newBase = slow.url("/");
    for (auto& c : task.chapters) {
        c.url = newBase + c.url.substr(oldBase.size());
    }
    (void)port;
    auto id = storeTask(f.folder, task);
    RunnerConfig config;
    config.folder = f.folder;
    config.taskId = *id;
    config.mode = CAPTURE_MULTI;
    config.threads = threads;
    config.autoTry = 1;
    CaptureRunner runner(config, {});
    if (Status loaded = runner.load(); !loaded.ok()) {
        std::fprintf(stderr, "task not loaded: %s\n", loaded.error().c_str());
        return;
    }
    const auto start = Clock::now();
    runner.autoCaptureAction();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double ideal = static_cast<double>(chapters) * latency / 1000.0 / threads;
    std::printf("capture %d chapters, Thread %d, %d ms latency: %.2f s (ideal %.2f s, %.2fx), finished %s\n",
                chapters, threads, latency, seconds, ideal, seconds / ideal,
                runner.finished() ? "yes" : "NO");
}

void storeLarge(int chapters) {
    demo::DemoSite site(demo::DemoOptions{0, 0, 0});
    site.start();
    Folder f("store");
    NewTask t;
    t.name = "大书";
    t.url = site.url("/big/index.html");
    t.code = "UTF-8";
    t.save = (f.folder.downloadDir() / t.name).string();
    t.rules = makeRuleList(bigBookRules(), "UTF-8", "UTF-8");
    for (int i = 1; i <= chapters; ++i) {
        t.chapters.push_back(
            {"第" + std::to_string(i) + "章 长夜", site.url("/big/" + std::to_string(i) + ".html")});
    }
    const auto start = Clock::now();
    auto id = storeTask(f.folder, t);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("store a %d-chapter task: %.3f s (%s)\n", chapters, seconds,
                id ? "stored" : id.error().c_str());
}

void memory(int chapters) {
    demo::DemoSite site(demo::DemoOptions{0, 0, chapters});
    site.start();
    Folder f("memory");
    NewTask task = bigTask(site, f.folder, chapters);
    auto id = storeTask(f.folder, task);
    const long before = maxRssKb();
    RunnerConfig config;
    config.folder = f.folder;
    config.taskId = *id;
    config.mode = CAPTURE_MULTI;
    config.threads = 10;
    config.autoTry = 1;
    CaptureRunner runner(config, {});
    if (Status loaded = runner.load(); !loaded.ok()) {
        std::fprintf(stderr, "task not loaded: %s\n", loaded.error().c_str());
        return;
    }
    runner.autoCaptureAction();
    std::printf(
        "capture %d chapters: peak resident %.1f MB (%.1f MB before, demo site in the same process), "
        "finished %s\n",
        chapters, static_cast<double>(maxRssKb()) / 1024.0, static_cast<double>(before) / 1024.0,
        runner.finished() ? "yes" : "NO");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "store") {
        storeLarge(10000);
    }
    if (only.empty() || only == "t10") {
        throughput(10, 1000, 50);
    }
    if (only.empty() || only == "t64") {
        throughput(64, 1000, 50);
    }
    if (only.empty() || only == "memory") {
        memory(5000);
    }
    return 0;
}

#pragma once

// The demo site's "big" book stored as a task without walking its contents, and one polite capture of
// it on a virtual clock with the figures a rate limit is judged by. Shared by tests and polite_bench.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "demo_site/demo_site.h"
#include "storage/program_folder.h"
#include "storage/task_store.h"
#include "support/demo_rules.h"
#include "support/virtual_clock.h"
#include "tasks/capture_runner.h"

namespace tomewick::test {

// `base` is the site's address with its closing slash: "http://127.0.0.1:8808/".
inline std::int64_t storeBigBook(const ProgramFolder& folder, const std::string& base, int chapters,
                                 const std::string& name, int saveModel = 0) {
    NewTask t;
    t.name = name;
    t.url = base + "big/index.html";
    t.code = "UTF-8";
    t.save = (folder.downloadDir() / name).string();
    t.saveModel = saveModel;
    t.rules = makeRuleList(demoRuleSet(demoBook("big")), "UTF-8", "UTF-8");
    for (int i = 1; i <= chapters; ++i) {
        t.chapters.push_back(
            {"第" + std::to_string(i) + "章 标题", base + "big/" + std::to_string(i) + ".html"});
    }
    std::filesystem::create_directories(folder.downloadDir());
    return storeTask(folder, t).valueOr(0);
}

struct PacedRun {
    bool loaded = false;
    int requests = 0, limited = 0;                  // of this run, at the site
    int requestsAfter100 = 0, limitedAfter100 = 0;  // after its first 100 requests
    double virtualSeconds = 0, realSeconds = 0;
    std::unique_ptr<CaptureRunner> runner;
};

// Multi-threaded with up to 10 automatic passes, as an unattended window would run it.
inline PacedRun capturePaced(const ProgramFolder& folder, std::int64_t id, demo::DemoSite& site,
                             VirtualClock& clock, int threads) {
    PacedRun run;
    const int requests0 = site.requestCount(), limited0 = site.limitedCount();
    int requests100 = -1, limited100 = 0;
    RunnerHooks hooks;
    hooks.rowChanged = [&](std::size_t, bool) {
        if (requests100 < 0 && site.requestCount() - requests0 >= 100) {
            requests100 = site.requestCount();
            limited100 = site.limitedCount();
        }
    };
    RunnerConfig config;
    config.folder = folder;
    config.taskId = id;
    config.mode = CAPTURE_MULTI;
    config.threads = threads;
    config.autoTry = 10;
    clock.drive(config, site);
    run.runner = std::make_unique<CaptureRunner>(config, hooks);
    run.loaded = run.runner->load().ok();
    if (!run.loaded) {
        return run;
    }
    const auto startVirtual = clock.now();
    const auto startReal = std::chrono::steady_clock::now();
    run.runner->autoCaptureAction();
    run.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startReal).count();
    run.virtualSeconds = std::chrono::duration<double>(clock.now() - startVirtual).count();
    run.requests = site.requestCount() - requests0;
    run.limited = site.limitedCount() - limited0;
    if (requests100 >= 0) {
        run.requestsAfter100 = site.requestCount() - requests100;
        run.limitedAfter100 = site.limitedCount() - limited100;
    }
    return run;
}

}  // namespace tomewick::test

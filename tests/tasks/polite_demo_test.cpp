// Polite capture against the misbehaving demo site on a virtual clock: a rate limit with
// Retry-After and the learned pace of the next task; soft-ban pages and ad pages kept out of an EPUB.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "demo_site/demo_site.h"
#include "storage/program_folder.h"
#include "storage/task_store.h"
#include "support/demo_rules.h"
#include "support/paced_capture.h"
#include "support/temp_dir.h"
#include "support/virtual_clock.h"
#include "tasks/capture_runner.h"
#include "tasks/zip_writer.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

TEST(PoliteDemo, RateLimitedSiteIsLearnedAndTheNextTaskKeepsItsPace) {
    VirtualClock clock;
    demo::DemoOptions options;
    options.bigChapters = 300;
    options.ratePerSecond = 20;
    options.retryAfterSeconds = 1;
    options.clock = [&clock] { return clock.steadyNow(); };
    demo::DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    TempDir dir;
    const ProgramFolder folder = programFolderAt(dir.path());
    const PacedRun first =
        capturePaced(folder, storeBigBook(folder, site.url("/"), 300, "第一本", 0), site, clock, 64);
    EXPECT_TRUE(first.runner->finished());
    EXPECT_GT(first.limited, 0);  // the first burst went over the limit
    EXPECT_LT(first.limitedAfter100 * 20, first.requestsAfter100) << first.limitedAfter100;  // < 5 %
    const PacedRun next =
        capturePaced(folder, storeBigBook(folder, site.url("/"), 300, "第二本", 0), site, clock, 64);
    EXPECT_TRUE(next.runner->finished());
    EXPECT_LT(next.limited * 100, next.requests) << next.limited;  // < 1 %
}

TEST(PoliteDemo, SoftBansAndAdsStayOutOfTheEpub) {
    VirtualClock clock;
    demo::DemoOptions options;
    options.bigChapters = 60;
    options.banEvery = 13;
    options.adEvery = 20;  // chapters 20, 40 and 60
    options.clock = [&clock] { return clock.steadyNow(); };
    demo::DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    TempDir dir;
    const ProgramFolder folder = programFolderAt(dir.path());
    const std::int64_t id = storeBigBook(folder, site.url("/"), 60, "封禁测试", 6);
    const PacedRun run = capturePaced(folder, id, site, clock, 8);
    ASSERT_TRUE(run.runner->finished())
        << run.runner->lastOutputError() << " pending " << run.runner->pendingIds().size() << " passes "
        << run.runner->passesRun() << " failures " << run.runner->failureCount();
    EXPECT_GE(run.runner->rejectedCount(ChapterRejection::BlockPage), 4);
    EXPECT_EQ(run.runner->rejectedCount(ChapterRejection::TooShort), 3);
    const IntegrityReport report = run.runner->integrityReport();
    EXPECT_TRUE(report.clean());
    std::set<std::int64_t> retried;
    for (const auto& r : report.retried) {
        retried.insert(r.index);
    }
    for (std::int64_t ad : {19, 39, 59}) {
        EXPECT_TRUE(retried.count(ad)) << ad;
    }
    auto task = loadTask(folder, id);
    ASSERT_TRUE(task.ok());
    auto entries = readZipArchive(task->filename);
    ASSERT_TRUE(entries.ok()) << task->filename;
    for (const auto& e : *entries) {
        EXPECT_EQ(e.data.find("访问太频繁"), std::string::npos) << e.name;
        EXPECT_EQ(e.data.find("手打中"), std::string::npos) << e.name;
    }
    if (!fs::exists("/usr/bin/epubcheck")) {
        GTEST_SKIP() << "epubcheck not installed";
    }
    const std::string cmd = "java -jar /usr/bin/epubcheck -q '" + task->filename + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
}  // namespace tomewick::test

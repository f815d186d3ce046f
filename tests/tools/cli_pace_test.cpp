// tomewick-cli run and the learned pace: a run says when it starts from what an earlier task taught
// the site, and --reset-pace forgets it first (the block page signatures stay, other sites are left).

#include <gtest/gtest.h>

#include <cstdlib>

#include "demo_site/demo_site.h"
#include "storage/site_pace_store.h"
#include "support/cli_run.h"
#include "support/demo_rules.h"
#include "support/temp_dir.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

TEST(CliPace, RunSaysThePaceItStartsFromAndResetPaceForgetsIt) {
    const char* bin = std::getenv("TOMEWICK_BIN_DIR");
    if (!fs::exists(fs::path(bin ? bin : ".") / "tomewick-cli")) {
        GTEST_SKIP() << "tomewick-cli not built";
    }
    demo::DemoOptions options;
    options.bigChapters = 12;
    demo::DemoSite site(options);
    const int port = site.start();
    ASSERT_GT(port, 0);
    TempDir dir{"tomewick-cli-pace"};
    const fs::path program = dir.path() / "program";
    const ProgramFolder folder = programFolderAt(program);
    const std::string key = "127.0.0.1:" + std::to_string(port);
    const std::string learnedLine =
        "网站节奏 " + key + "：同时1章（线程设置5），每章间隔40毫秒，沿用上次学得的节奏";
    struct Case {
        bool reset;
        std::vector<std::string> said, notSaid;
    };
    const std::vector<Case> cases = {
        {false, {learnedLine}, {"已重置网站节奏"}},
        {true, {"已重置网站节奏：" + key + "。"}, {"沿用上次学得的节奏"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reset ? "--reset-pace" : "plain");
        const demo::DemoBook& big = [&]() -> const demo::DemoBook& {
            for (const auto& b : site.books()) {
                if (b.id == "big") {
                    return b;
                }
            }
            return site.books().front();
        }();
        std::vector<std::string> add = {"--program-dir",       program.string(), "add",
                                        site.url(big.tocPath), "--name",         c.reset ? "重置" : "沿用"};
        for (const std::string& a : demoRuleArgs(big)) {
            add.push_back(a);
        }
        CliRun added = runCli(add);
        ASSERT_EQ(added.code, 0) << added.err;
        const std::string id = added.out.substr(0, added.out.find('\n'));
        ASSERT_TRUE(saveSitePace(folder, {"127.0.0.1", port, 1, 40, {"请输入验证码"}, ""}).ok());
        ASSERT_TRUE(saveSitePace(folder, {"127.0.0.1", port + 1, 1, 900, {}, ""}).ok());
        std::vector<std::string> run = {"--program-dir", program.string(), "run", id};
        if (c.reset) {
            run.push_back("--reset-pace");
        }
        CliRun ran = runCli(run);
        EXPECT_EQ(ran.code, 0) << ran.err;
        for (const std::string& text : c.said) {
            EXPECT_NE(ran.err.find(text), std::string::npos) << ran.err;
        }
        for (const std::string& text : c.notSaid) {
            EXPECT_EQ(ran.err.find(text), std::string::npos) << ran.err;
        }
        auto stored = loadSitePace(folder, "127.0.0.1", port);
        ASSERT_TRUE(stored && stored->has_value());
        EXPECT_EQ((*stored)->threads, 0);  // the site took Thread by the end, and holds it to nothing less
        EXPECT_EQ((*stored)->signatures, (std::vector<std::string>{"请输入验证码"}));
        if (c.reset) {
            EXPECT_EQ((*stored)->delayMs, 0);
        }
        EXPECT_EQ((*loadSitePace(folder, "127.0.0.1", port + 1))->delayMs, 900);
    }
}

}  // namespace
}  // namespace tomewick::test

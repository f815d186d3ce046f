// tomewick-cli update --all and status against the demo site: one book with new chapters, one
// unchanged, one the site marks finished, one on a site that is down, one another process holds.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>

#include "demo_site/demo_site.h"
#include "support/cli_run.h"
#include "support/demo_rules.h"
#include "support/temp_dir.h"
#include "tasks/task_lock.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class CliUpdateAll : public ::testing::Test {
protected:
    TempDir dir;
    fs::path program = dir.path() / "program";
    demo::DemoSite site;

    void SetUp() override {
        const char* bin = std::getenv("TOMEWICK_BIN_DIR");
        if (!fs::exists(fs::path(bin ? bin : ".") / "tomewick-cli")) {
            GTEST_SKIP() << "tomewick-cli not built";
        }
        ASSERT_GT(site.start(), 0);
    }

    CliRun cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--program-dir", program.string()});
        return runCli(args);
    }

    std::string add(const demo::DemoSite& from, const std::string& id, std::vector<std::string> extra = {}) {
        const demo::DemoBook& book = demoBook(id);
        std::vector<std::string> args = {"add",      from.url(book.tocPath),         "--code", book.code,
                                         "--output", (dir.path() / "books").string()};
        for (const std::string& a : demoRuleArgs(book)) {
            args.push_back(a);
        }
        args.insert(args.end(), extra.begin(), extra.end());
        CliRun added = cli(args);
        EXPECT_EQ(added.code, 0) << added.err;
        return linesOf(added.out).empty() ? std::string() : linesOf(added.out).front();
    }
};

TEST_F(CliUpdateAll, EachOngoingBookGetsALineAndAFailureStopsNothing) {
    const std::string grown = add(site, "utf8", {"--last", "4"});
    const std::string same = add(site, "gbk");
    const std::string ending = add(site, "seq");
    const std::string held = add(site, "gbk", {"--last", "3"});
    std::string down;
    {
        demo::DemoSite gone;
        ASSERT_GT(gone.start(), 0);
        down = add(gone, "utf8", {"--last", "2"});
    }
    // The site marks the sequence book finished: it was added so, and becomes ongoing by hand.
    CliRun status = cli({"status", ending});
    EXPECT_EQ(status.code, 0) << status.err;
    EXPECT_EQ(status.out, "finished\t已完结\n");
    status = cli({"status", ending, "ongoing"});
    EXPECT_EQ(status.out, "ongoing\t连载中\n");
    EXPECT_EQ(cli({"status", grown}).out, "ongoing\t连载中\n");

    auto lock = TaskLock::acquire(programFolderAt(program), std::stoll(held));
    ASSERT_TRUE(lock) << lock.error();
    CliRun run = cli({"update", "--all"});
    EXPECT_EQ(run.code, 1) << run.err;
    const auto lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[0], grown + "\t《星河旅人》：新增2章");
    EXPECT_EQ(lines[1], same + "\t《剑影江湖》：没有新章节");
    EXPECT_EQ(lines[2], ending + "\t《雾城旧事》：没有新章节（已完结）");
    EXPECT_EQ(lines[3].rfind(held + "\t《剑影江湖》：跳过：", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4].rfind(down + "\t《星河旅人》：失败：目录读取失败：", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5], "1本书有新章节，共2章");
    EXPECT_NE(run.err.find("tomewick-cli run"), std::string::npos) << run.err;
    EXPECT_EQ(cli({"status", ending}).out, "finished\t已完结\n");

    // Again, as JSON: the finished book is left out, the held one is free now.
    lock->release();
    run = cli({"update", "--all", "--json"});
    EXPECT_EQ(run.code, 1) << run.err;
    const auto objects = linesOf(run.out);
    ASSERT_EQ(objects.size(), 4u) << run.out;
    std::map<std::string, nlohmann::json> byId;
    for (const std::string& line : objects) {
        const auto object = nlohmann::json::parse(line);
        byId[std::to_string(object["id"].get<long long>())] = object;
    }
    EXPECT_EQ(byId.count(ending), 0u);
    EXPECT_EQ(byId[grown]["result"], "unchanged");
    EXPECT_EQ(byId[grown]["added"], 0);
    EXPECT_EQ(byId[held]["result"], "new");
    EXPECT_EQ(byId[held]["added"], 10);
    EXPECT_EQ(byId[held]["name"], "剑影江湖");
    EXPECT_TRUE(byId[held]["reason"].is_null());
    EXPECT_EQ(byId[down]["result"], "failed");
    EXPECT_FALSE(byId[down]["reason"].get<std::string>().empty());
    EXPECT_EQ(byId[same]["finished"], false);
    EXPECT_NE(run.err.find("1本书有新章节，共10章"), std::string::npos) << run.err;

    // The list says the status too.
    const auto list = nlohmann::json::parse(cli({"list", "--json"}).out);
    for (const auto& task : list) {
        const std::string id = std::to_string(task["id"].get<long long>());
        EXPECT_EQ(task["status"], id == ending ? "finished" : "ongoing") << id;
    }
}

// The update of one book also ends its being ongoing when the site marks it finished.
TEST_F(CliUpdateAll, UpdatingOneFinishedBookEndsItsBeingOngoing) {
    const std::string id = add(site, "seq", {"--last", "4"});
    ASSERT_EQ(cli({"status", id, "ongoing"}).code, 0);
    const CliRun run = cli({"update", id});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("新增 2 章"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("网站标明本书已完结"), std::string::npos) << run.out;
    EXPECT_EQ(cli({"status", id}).out, "finished\t已完结\n");
}

TEST_F(CliUpdateAll, StatusRefusesWhatItCannotDo) {
    EXPECT_EQ(cli({"status"}).code, 2);
    EXPECT_EQ(cli({"status", "1", "done"}).code, 2);
    EXPECT_EQ(cli({"status", "99"}).code, 1);
    EXPECT_EQ(cli({"update", "--all", "3"}).code, 2);
    // Nothing ongoing: nothing to say but the total.
    const CliRun run = cli({"update", "--all"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "0本书有新章节，共0章\n");
}

}  // namespace
}  // namespace tomewick::test

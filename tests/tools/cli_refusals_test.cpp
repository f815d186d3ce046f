// tomewick-cli run and refused chapters over two runs: a one-line chapter and a story that says 验证码
// are refused by the first run and kept by the second; --keep-listed keeps a refused chapter as it is
// at once, never a block page two chapters return; a kept text another chapter returns later stops the
// output until --write-anyway.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "storage/settings.h"
#include "support/cli_run.h"
#include "support/refusal_site.h"
#include "support/temp_dir.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<int> chaptersOf(const nlohmann::json& list) {
    std::vector<int> out;
    for (const auto& item : list) {
        out.push_back(item["chapter"].get<int>());
    }
    return out;
}

struct CliBook {
    TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());
    RefusalSite site;
    std::int64_t taskId = 0;

    // One capture at a time, one pass a run: each run captures a refused chapter once.
    CliBook() {
        fs::create_directories(folder.data);
        Settings s = loadSettings(folder);
        s.Thread = 1;
        s.AutoTry = 1;
        s.Timeout = 5;
        EXPECT_TRUE(saveSettings(folder, s));
    }
    CliRun run(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--program-dir", dir.path().string(), "run", std::to_string(taskId),
                                         "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runCli(args);
    }
};

TEST(CliRefusals, ASecondRunKeepsTheRealChaptersTheFirstRefused) {
    CliBook b;
    b.site.textOf = [](int chapter, int) -> std::optional<std::string> {
        if (chapter == 7) {
            return kOneLineChapter;
        }
        if (chapter == 8) {
            return kBlockWordChapter;
        }
        return std::nullopt;
    };
    b.taskId = b.site.storeBook(b.folder, 9);
    ASSERT_GT(b.taskId, 0);

    const CliRun first = b.run();
    EXPECT_EQ(first.code, 1) << first.err;
    const auto refused = nlohmann::json::parse(first.out);
    EXPECT_EQ(chaptersOf(refused["report"]["rejected"]), (std::vector<int>{7, 8}));
    EXPECT_TRUE(refused["report"]["rejected"][0]["keepable"].get<bool>());
    EXPECT_NE(first.err.find("--keep-listed"), std::string::npos) << first.err;

    const CliRun second = b.run();
    ASSERT_EQ(second.code, 0) << second.err;
    const auto out = nlohmann::json::parse(second.out);
    EXPECT_TRUE(out["finished"].get<bool>());
    EXPECT_EQ(out["rejected"]["short"].get<int>(), 0);
    EXPECT_EQ(out["rejected"]["blockPage"].get<int>(), 0);
    EXPECT_EQ(chaptersOf(out["report"]["kept"]), (std::vector<int>{7, 8}));
    EXPECT_TRUE(out["report"]["toRecapture"].empty());
    EXPECT_NE(second.err.find("第7章：已保留，曾拒收：内容过短（13字"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("第8章：已保留，曾拒收：疑似封锁页面"), std::string::npos) << second.err;
    const std::string merged = readAll(out["output"].get<std::string>());
    EXPECT_NE(merged.find("请假一天，明天补更。"), std::string::npos);
    EXPECT_NE(merged.find("验证码"), std::string::npos);
    EXPECT_EQ(b.site.visits(7), 2);
}

TEST(CliRefusals, KeepListedKeepsTheRefusedChaptersButNeverASharedBlockPage) {
    struct Case {
        const char* name;
        bool shared;  // chapters 3 and 5 return one block page besides
    };
    for (const Case c : {Case{"a one-line chapter", false}, Case{"and a block page of two chapters", true}}) {
        SCOPED_TRACE(c.name);
        CliBook b;
        // The last chapter: the median is known by then, block pages or not.
        b.site.textOf = [&c](int chapter, int) -> std::optional<std::string> {
            if (chapter == 9) {
                return std::string("第9章 请假一天，明天补更。");
            }
            if (c.shared && (chapter == 3 || chapter == 5)) {
                return kBlockPageText;
            }
            return std::nullopt;
        };
        b.taskId = b.site.storeBook(b.folder, 9);
        ASSERT_GT(b.taskId, 0);
        const CliRun run = b.run({"--keep-listed"});
        const auto out = nlohmann::json::parse(run.out);
        EXPECT_EQ(b.site.visits(9), 1);  // kept as it was refused, not fetched again
        EXPECT_EQ(out["complete"].get<int>(), c.shared ? 7 : 9);
        EXPECT_EQ(chaptersOf(out["report"]["kept"]), (std::vector<int>{9}));
        if (!c.shared) {
            EXPECT_EQ(run.code, 0) << run.err;
            EXPECT_TRUE(out["finished"].get<bool>());
            EXPECT_NE(run.err.find("已保留 1 个拒收的章节"), std::string::npos) << run.err;
            EXPECT_NE(readAll(out["output"].get<std::string>()).find("请假一天"), std::string::npos);
            continue;
        }
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_FALSE(out["finished"].get<bool>());
        EXPECT_EQ(chaptersOf(out["report"]["rejected"]), (std::vector<int>{3, 5}));
        EXPECT_FALSE(out["report"]["rejected"][0]["keepable"].get<bool>());
        EXPECT_NE(run.err.find("仍有 2 个章节需要重新捕获"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("多个章节返回相同的内容，不会保留"), std::string::npos) << run.err;
        // Nor does a later run keep them.
        const CliRun again = b.run({"--keep-listed"});
        EXPECT_EQ(again.code, 1) << again.err;
        EXPECT_EQ(nlohmann::json::parse(again.out)["complete"].get<int>(), 7);
    }
}

// Chapter 7 kept its one-line text on its second pass; then chapter 9 returns that text too, so it is
// nobody's own: the report stops the output unless --write-anyway is given.
TEST(CliRefusals, AKeptTextAnotherChapterReturnsStopsTheOutputUntilWriteAnyway) {
    for (const bool anyway : {false, true}) {
        SCOPED_TRACE(anyway ? "--write-anyway" : "asked for nothing");
        CliBook b;
        Settings s = loadSettings(b.folder);
        s.AutoTry = 3;
        ASSERT_TRUE(saveSettings(b.folder, s));
        b.site.textOf = [](int chapter, int visit) -> std::optional<std::string> {
            if (chapter == 7) {
                return kOneLineChapter;
            }
            if (chapter == 9 && visit == 1) {
                return std::string();  // no text: the capture fails
            }
            if (chapter == 9 && visit == 2) {
                return kOneLineChapter;
            }
            return std::nullopt;
        };
        b.taskId = b.site.storeBook(b.folder, 9);
        ASSERT_GT(b.taskId, 0);
        const CliRun run =
            b.run(anyway ? std::vector<std::string>{"--write-anyway"} : std::vector<std::string>{});
        const auto out = nlohmann::json::parse(run.out);
        EXPECT_EQ(b.site.visits(9), 3);
        EXPECT_TRUE(out["report"]["kept"].empty());
        EXPECT_EQ(out["report"]["toRecapture"], nlohmann::json::array({7}));
        if (anyway) {
            EXPECT_EQ(run.code, 0) << run.err;
            EXPECT_TRUE(out["finished"].get<bool>());
            continue;
        }
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_TRUE(out["output"].is_null());
        EXPECT_NE(run.err.find("完整性检查未通过"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--write-anyway"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace tomewick::test

// The options of run and update: what was given, and only that, overrides the settings.

#include "run_options.h"

#include <gtest/gtest.h>

#include "tasks/capture_runner.h"

namespace tomewick::cli {
namespace {

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string error;  // empty: parses
    std::int64_t taskId = 0;
    int mode = CAPTURE_SMART;
    std::optional<int> timeout, tries;
    std::optional<TextConversion> conversion;
    bool writeAnyway = false, json = false, quiet = false, help = false, resetPace = false,
         keepListed = false;
};

TEST(RunOptions, ParsesWhatWasGivenAndNamesTheCulprit) {
    const std::vector<Case> cases = {
        {"id alone keeps every setting", {"3"}, "", 3},
        {"timeout and try given", {"3", "--timeout", "7", "--try=0"}, "", 3, CAPTURE_SMART, 7, 0},
        {"mode", {"--mode=multi", "12"}, "", 12, CAPTURE_MULTI},
        {"single", {"12", "--mode", "single"}, "", 12, CAPTURE_SINGLE},
        {"convert",
         {"1", "--convert", "s2t"},
         "",
         1,
         CAPTURE_SMART,
         {},
         {},
         TextConversion::SimplifiedToTraditional},
        {"flags",
         {"1", "--write-anyway", "--json", "-q"},
         "",
         1,
         CAPTURE_SMART,
         {},
         {},
         {},
         true,
         true,
         true},
        {"reset pace",
         {"4", "--reset-pace"},
         "",
         4,
         CAPTURE_SMART,
         {},
         {},
         {},
         false,
         false,
         false,
         false,
         true},
        {"help needs no id", {"--help"}, "", 0, CAPTURE_SMART, {}, {}, {}, false, false, false, true},
        {"keep listed",
         {"4", "--keep-listed"},
         "",
         4,
         CAPTURE_SMART,
         {},
         {},
         {},
         false,
         false,
         false,
         false,
         false,
         true},
        {"bad mode", {"1", "--mode", "fast"}, "--mode"},
        {"bad convert", {"1", "--convert", "hk"}, "--convert"},
        {"timeout out of range", {"1", "--timeout=0"}, "--timeout"},
        {"try without value", {"1", "--try"}, "--try"},
        {"rule", {"1", "--rule", "DirModel=0"}, "--rule"},
        {"unknown option", {"1", "--fast"}, "--fast"},
        {"no id", {}, "缺少任务编号"},
        {"two ids", {"1", "2"}, "只能给出一个任务编号"},
        {"zero", {"0"}, "正整数"},
        {"not a number", {"x1"}, "正整数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parseRunOptions(c.args);
        if (!c.error.empty()) {
            ASSERT_FALSE(parsed.ok());
            EXPECT_NE(parsed.error().find(c.error), std::string::npos) << parsed.error();
            continue;
        }
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        EXPECT_EQ(parsed->taskId, c.taskId);
        EXPECT_EQ(parsed->mode, c.mode);
        EXPECT_EQ(parsed->timeout, c.timeout);
        EXPECT_EQ(parsed->tries, c.tries);
        EXPECT_EQ(parsed->conversion, c.conversion);
        EXPECT_EQ(parsed->writeAnyway, c.writeAnyway);
        EXPECT_EQ(parsed->json, c.json);
        EXPECT_EQ(parsed->quiet, c.quiet);
        EXPECT_EQ(parsed->help, c.help);
        EXPECT_EQ(parsed->resetPace, c.resetPace);
        EXPECT_EQ(parsed->keepListed, c.keepListed);
    }
}

}  // namespace
}  // namespace tomewick::cli

#include "storage/rule_description.h"

#include <gtest/gtest.h>

namespace tomewick {
namespace {

std::string repeat(std::string_view piece, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += piece;
    }
    return text;
}

// Concatenates runs as "[tag]text" so a whole description compares in one line.
std::string flatten(const std::vector<RuleRun>& runs) {
    std::string out;
    for (const RuleRun& run : runs) {
        out += "[" + run.tag + "]" + run.text;
    }
    return out;
}

TEST(RuleDescription, ValueIsCutAtLengthCodePoints) {
    const std::string forty = repeat("章", 40);
    const auto whole = insertRuleRuns("值", forty);
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].text, " 值=");
    EXPECT_EQ(whole[0].tag, "green");
    EXPECT_EQ(whole[1].text, forty);
    EXPECT_EQ(whole[1].tag, "red");
    EXPECT_EQ(insertRuleRuns("值", forty + "节")[1].text, forty + "…");
    EXPECT_EQ(insertRuleRuns("v", repeat("a", 41))[1].text, repeat("a", 40) + "…");
    EXPECT_EQ(insertRuleRuns("v", "abc", ":", 2)[1].text, "ab…");
    EXPECT_EQ(insertRuleRuns("v", "abc", ":", 2)[0].text, " v:");
    EXPECT_EQ(insertRuleRuns("v", "")[1].text, "");
}

TEST(RuleDescription, PartsFollowTheSelectionModel) {
    struct Case {
        int model;
        int regular;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {0, 1, "[green] 标签名=[red]div"},
        {1, 0, "[green] 属性名=[red]class"},
        {2, 0, "[green] 属性名=[red]class[green] 值=[red]list"},
        {3, 1, "[green] 标签名=[red]div[green] 属性名=[red]class[green] 值=[red]list"},
        {4, 0, "[green] 链接关键字=[red]list"},
        {4, 1, "[green] 链接关键字=[red]list[blue] 正则"},
        {5, 1, "[green] 文本关键字=[red]list[blue] 正则"},
        {9, 0, "[green] 文本关键字=[red]list"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flatten(insertRuleInfosRuns(c.model, "div", "class", "list", c.regular)), c.expected)
            << c.model;
    }
}

}  // namespace
}  // namespace tomewick

#include "tasks/task_filter.h"

#include <gtest/gtest.h>

namespace tomewick {
namespace {

TEST(TaskFilter, KeepsTasksWhoseNameOrAddressHoldsEveryWord) {
    struct Case {
        const char* keyword;
        bool kept;
    };
    const Case cases[] = {
        {"", true},           {"   ", true},         {"星河", true},          {"旅人 星河", true},
        {"DEMO", true},       {"demo.test:8", true}, {"剑影", false},         {"星河 剑影", false},
        {"utf8/index", true}, {"旅人\tutf8", true},  {"html 星河 zz", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(taskMatchesKeyword("星河旅人", "http://demo.test:8/utf8/index.html", c.keyword), c.kept)
            << "[" << c.keyword << "]";
    }
    // The name and the address are not read as one text.
    EXPECT_FALSE(taskMatchesKeyword("ab", "cd", "bc"));
}

}  // namespace
}  // namespace tomewick

#include "wizard/source_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tomewick {
namespace {

std::vector<std::string> texts(std::string_view text, const SourceMatches& m) {
    std::vector<std::string> out;
    for (const TextRange& r : m.ranges) {
        out.emplace_back(text.substr(r.begin, r.end - r.begin));
    }
    return out;
}

struct SearchCase {
    const char* label;
    std::string text, pattern;
    bool regular;
    std::vector<std::string> found;
    bool capped;
    friend void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.label; }
};

class SourceSearchTest : public testing::TestWithParam<SearchCase> {};

TEST_P(SourceSearchTest, MarksEveryMatchLeftToRight) {
    const SearchCase& c = GetParam();
    auto m = searchSource(c.text, c.pattern, c.regular);
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(texts(c.text, *m), c.found);
    EXPECT_EQ(m->capped, c.capped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceSearchTest,
    testing::Values(SearchCase{"plain is case sensitive", "<DIV>a</DIV>", "div", false, {}, false},
                    SearchCase{"regular ignores case", "<DIV>a</DIV>", "div", true, {"DIV", "DIV"}, false},
                    SearchCase{"plain continues after a match", "aaaa", "aa", false, {"aa", "aa"}, false},
                    SearchCase{
                        "dot matches line ends", "<p>a\nb</p>", "<p>.*?</p>", true, {"<p>a\nb</p>"}, false},
                    SearchCase{"anchors at lines", "x\nab\nab", "^ab", true, {"ab", "ab"}, false},
                    SearchCase{"empty matches step on", "baab", "a*", true, {"aa"}, false},
                    SearchCase{"empty matches over wide characters", "第一章", "x*", true, {}, false},
                    SearchCase{"empty pattern finds nothing", "abc", "", true, {}, false}));

TEST(SourceSearch, PatternsOfEmptyMatchesEndAtTheLimit) {
    const std::string page(100000, 'x');
    for (const char* pattern : {".*?", "(?=x)", "y*"}) {
        auto m = searchSource(page, pattern, true);
        ASSERT_TRUE(m);
        EXPECT_TRUE(m->ranges.empty()) << pattern;
        EXPECT_EQ(m->emptyMatches, INT_MAX_SOURCE_MARKS) << pattern;
        EXPECT_TRUE(m->capped) << pattern;
    }
}

TEST(SourceSearch, MarksStopAtTheLimit) {
    const std::string page(INT_MAX_SOURCE_MARKS + 10, 'x');
    for (bool regular : {true, false}) {
        auto m = searchSource(page, "x", regular);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->ranges.size(), INT_MAX_SOURCE_MARKS);
        EXPECT_TRUE(m->capped);
    }
    auto few = searchSource(page, "x", true, INT_MAX_SOURCE_MARKS + 11);
    EXPECT_FALSE(few->capped);
}

TEST(SourceSearch, BadExpressionIsRefusedWithTheCompilersMessage) {
    auto m = searchSource("<p>", "(<p", true);
    ASSERT_FALSE(m);
    EXPECT_FALSE(m.error().empty());
    // The same text as a plain search is fine.
    EXPECT_TRUE(searchSource("(<p", "(<p", false));
}

TEST(SourceSearch, PositionsCountUtf16Units) {
    // "a" 1 unit, "第" 3 bytes / 1 unit, U+1F600 4 bytes / 2 units.
    const std::string text = "a第\xF0\x9F\x98\x80z";
    EXPECT_EQ(utf16Positions(text, {8, 0, 1, 4, 9}), (std::vector<std::size_t>{4, 0, 1, 2, 5}));
    auto ranges = utf16Ranges(text, {{0, 1}, {4, 9}});
    EXPECT_EQ(ranges, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {2, 3}}));
}

}  // namespace
}  // namespace tomewick

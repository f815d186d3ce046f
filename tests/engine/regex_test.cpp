#include "engine/regex.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/constants.h"
#include "engine/log.h"

namespace tomewick {
namespace {

struct SearchCase {
    const char* pattern;
    unsigned flags;
    const char* subject;
    bool found;
};

class RegexSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(RegexSearch, FindsAnywhereLikePython) {
    const SearchCase& c = GetParam();
    auto re = Regex::compile(c.pattern, c.flags);
    ASSERT_TRUE(re.ok()) << re.error();
    EXPECT_EQ(re->search(c.subject), c.found) << c.pattern << " on " << c.subject;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegexSearch,
    ::testing::Values(
        SearchCase{"cont", Regex::None, "a content b", true},  // a search, not a whole match
        SearchCase{"Cont", Regex::None, "content", false},     // letter case counts
        SearchCase{"Cont", Regex::IgnoreCase, "content", true},
        SearchCase{"\\u3000abc", Regex::None,
                   "\xE3\x80\x80"
                   "abc",
                   true},                                             // Python's \u escape
        SearchCase{"[\\u3000]", Regex::None, "x\xE3\x80\x80", true},  // also inside a class
        SearchCase{"\\U0001F600", Regex::None, "\xF0\x9F\x98\x80", true},
        SearchCase{"\\\\u3000", Regex::None, "\\u3000", true},  // an escaped backslash stays literal
        SearchCase{"end\\Z", Regex::None, "the end\n", false},  // Python's \Z is the very end
        SearchCase{"end\\Z", Regex::None, "the end", true}, SearchCase{"^b", Regex::None, "a\nb", false},
        SearchCase{"^b", Regex::MultiLine, "a\nb", true}, SearchCase{"a.b", Regex::None, "a\nb", false},
        SearchCase{"a.b", Regex::DotAll, "a\nb", true},
        SearchCase{"\\d+\\.html", Regex::None, "/book/12/345.html?x", true},
        SearchCase{"^\\w+$", Regex::None, "第一章", true},       // Unicode classes
        SearchCase{"^\\s$", Regex::None, "\xE3\x80\x80", true},  // U+3000 is whitespace
        SearchCase{"(?P<n>ab)(?P=n)", Regex::None, "xabab", true},
        SearchCase{"^a{,2}$", Regex::None, "aa", true},  // Python's {,n}
        SearchCase{"^a{,2}$", Regex::None, "aaa", false},
        SearchCase{"^[{,2}]+$", Regex::None, "{,2}", true},  // inside a class braces are members
        SearchCase{"[]x]", Regex::None, "]", true}));

TEST(Regex, ChapterTitlePattern) {
    auto re = Regex::compile(STR_REGULAR_CHAPTER_TITLE);
    ASSERT_TRUE(re.ok()) << re.error();
    for (const char* yes : {"第 12 章 开始", "第一百零五回", "第１２卷"}) {
        EXPECT_TRUE(re->search(yes)) << yes;
    }
    EXPECT_FALSE(re->search("第十二话"));
}

TEST(Regex, BadPatternIsAFailureWithTheCompilerMessage) {
    for (const char* bad : {"(abc", "a[b", "*x", "a{2,1}"}) {
        auto re = Regex::compile(bad);
        ASSERT_FALSE(re.ok()) << bad;
        EXPECT_NE(re.error().find("offset"), std::string::npos) << re.error();
        EXPECT_GT(re.error().size(), std::string("(offset 1)").size()) << re.error();
    }
}

TEST(Regex, CatastrophicPatternGivesUpAsNoMatchAndLogsOnce) {
    std::vector<std::string> lines;
    LogSink old = setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    auto re = Regex::compile("(a+)+$");
    ASSERT_TRUE(re.ok());
    std::string subject(5000, 'a');
    subject += 'b';
    EXPECT_FALSE(re->search(subject));
    EXPECT_FALSE(re->find(subject).has_value());
    EXPECT_EQ(re->replaceAll(subject, "x"), subject);
    setLogSink(old);
    EXPECT_EQ(lines.size(), 1u);
    // A subject it can handle still works.
    EXPECT_TRUE(re->search("aaa"));
}

TEST(Regex, RepeatedGroupOverALongSubjectStillMatches) {
    auto re = Regex::compile("^(?:(x)|y)+$");
    ASSERT_TRUE(re.ok());
    const std::string subject(200000, 'x');
    bool inThread = false;
    std::thread([&] { inThread = re->search(subject); }).join();  // each thread has its own JIT stack
    EXPECT_TRUE(inThread);
    EXPECT_TRUE(re->search(subject));
    EXPECT_EQ(re->replaceAll(subject + "\n"), "\n");
}

struct ReplaceCase {
    const char* pattern;
    unsigned flags;
    const char* subject;
    const char* replacement;
    const char* expected;
};

class RegexReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(RegexReplace, ReplacesEveryMatchLiterally) {
    const ReplaceCase& c = GetParam();
    auto re = Regex::compile(c.pattern, c.flags);
    ASSERT_TRUE(re.ok()) << re.error();
    EXPECT_EQ(re->replaceAll(c.subject, c.replacement), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegexReplace,
    ::testing::Values(ReplaceCase{"ad\\d", Regex::None, "ad1 text ad2", "", " text "},
                      ReplaceCase{"b", Regex::None, "abc", "$1\\0&", "a$1\\0&c"},  // no group references
                      ReplaceCase{"x*", Regex::None, "abxd", "-", "-a-b--d-"},     // empty matches as Python
                      ReplaceCase{"^", Regex::MultiLine, "a\nb\n", "> ", "> a\n> b\n> "},
                      ReplaceCase{"$", Regex::MultiLine, "a\nb", ";", "a;\nb;"},
                      ReplaceCase{"", Regex::None, "中文", "|", "|中|文|"},  // steps whole characters
                      ReplaceCase{"q", Regex::None, "none here", "z", "none here"}));

TEST(Regex, FindReportsByteOffsetsFromAStart) {
    auto re = Regex::compile("章");
    ASSERT_TRUE(re.ok());
    std::string subject = "第1章第2章";
    auto first = re->find(subject);
    ASSERT_TRUE(first);
    EXPECT_EQ(subject.substr(first->begin, first->end - first->begin), "章");
    auto second = re->find(subject, first->end);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->begin, subject.size() - std::string("章").size());
    EXPECT_FALSE(re->find(subject, second->end));
    EXPECT_FALSE(re->find(subject, subject.size() + 5));
}

TEST(Regex, InvalidUtf8SubjectIsNoError) {
    auto re = Regex::compile("b+");
    ASSERT_TRUE(re.ok());
    EXPECT_TRUE(
        re->search("a\xFF\xFE"
                   "bb"));
    EXPECT_EQ(re->replaceAll("a\xFF"
                             "bb\xC3",
                             "-"),
              "a\xFF-\xC3");
}

TEST(Regex, OneCompiledPatternServesManyThreads) {
    auto re = Regex::compile("第\\d+章", Regex::IgnoreCase);
    ASSERT_TRUE(re.ok());
    const Regex shared = *re;  // copies share the compiled code
    std::vector<int> hits(8, 0);
    std::vector<std::thread> threads;
    threads.reserve(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                std::string s = "x第" + std::to_string(i) + "章y";
                hits[t] += shared.search(s) && shared.replaceAll(s) == "xy";
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (int h : hits) {
        EXPECT_EQ(h, 2000);
    }
}

// Compiled code is kept for the next compile of the same pattern; a thread's match data is reused.
// Many threads compiling more patterns than are kept (so entries are dropped while still in use),
// with different flags and groups, must each get their own pattern's results.
TEST(Regex, CompilingTheSamePatternsFromManyThreadsGivesEachItsOwnResults) {
    std::vector<int> good(8, 0);
    std::vector<std::thread> threads;
    threads.reserve(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 600; ++i) {
                const int k = (i * 7 + t) % 400;
                const std::string n = std::to_string(k);
                const unsigned flags = k % 2 ? Regex::IgnoreCase | Regex::MultiLine : Regex::None;
                auto re = Regex::compile("(" + n + ")((A))?x", flags);
                if (!re) {
                    continue;
                }
                std::string subject = "-";
                subject.append(n).append("ax-").append(n).append("x-").append(n).append("X");
                std::string expected = "-:-:-:";
                if (k % 2 == 0) {
                    expected = "-";
                    expected.append(n).append("ax-:-").append(n).append("X");
                }
                const auto found = re->find(subject);
                good[t] += re->replaceAll(subject, ":") == expected && found &&
                           found->begin == (k % 2 ? 1u : 2 + n.size() + 2);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (int g : good) {
        EXPECT_EQ(g, 600);
    }
    // A bad pattern stays bad, with the same message, however often it is compiled.
    auto first = Regex::compile("(abc");
    auto second = Regex::compile("(abc");
    ASSERT_FALSE(first.ok());
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(first.error(), second.error());
}

// Each compiled expression still says once that it gave up, even when it shares its code.
TEST(Regex, EveryCompileOfAGivingUpPatternLogsOnce) {
    std::vector<std::string> lines;
    LogSink old = setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    std::string subject(5000, 'a');
    subject += 'b';
    for (int i = 0; i < 3; ++i) {
        auto re = Regex::compile("(a+)+$");
        ASSERT_TRUE(re.ok());
        EXPECT_FALSE(re->search(subject));
        EXPECT_FALSE(re->search(subject));
    }
    setLogSink(old);
    EXPECT_EQ(lines.size(), 3u);
}

}  // namespace
}  // namespace tomewick

// Junk and soft-ban detection on captured chapters, and the integrity report before packaging.

#include "tasks/chapter_checks.h"

#include <iostream>

#include <gtest/gtest.h>

#include "engine/text_cleanup.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// A chapter of `n` distinct-enough characters: the number keeps texts of one length apart.
std::string chapterOf(int n, int seed) {
    return std::to_string(seed) + repeated("字", n - static_cast<int>(std::to_string(seed).size()));
}

TEST(ChapterTextLength, CountsCharactersNotBlanks) {
    EXPECT_EQ(chapterTextLength(""), 0u);
    EXPECT_EQ(chapterTextLength("　　他说：\n\r\t 好。\u00a0"), 5u);
    EXPECT_EQ(chapterTextLength("abc"), 3u);
}

TEST(ChapterChecks, BlockPagesBySignature) {
    struct Case {
        const char* name;
        std::string text;
        bool block;
    };
    const std::string story = repeated("他看着手机上的验证码，沉默了很久。", 100);
    const Case cases[] = {
        {"default: too frequent", "您访问太频繁了，请稍后再试！", true},
        {"default: captcha", "请输入验证码继续访问", true},
        {"user signature", "Just a moment... Checking your browser", true},
        {"a plain short chapter", "第一章 开始。天亮了。", false},
        {"a long chapter whose story holds a signature", story, false},
    };
    std::vector<std::string> signatures = DEFAULT_BLOCK_SIGNATURES;
    signatures.push_back("Checking your browser");
    signatures.push_back("");  // an empty line in the settings matches nothing
    for (const auto& c : cases) {
        ChapterChecks checks(signatures);
        const ChapterVerdict v = checks.check(0, c.text);
        EXPECT_EQ(v.rejection == ChapterRejection::BlockPage, c.block) << c.name;
        EXPECT_EQ(v.accepted(), !c.block) << c.name;
        EXPECT_EQ(v.reason.empty(), !c.block) << c.name;
    }
    ChapterChecks checks;
    EXPECT_EQ(checks.check(0, "访问太频繁").reason, "疑似封锁页面（含“访问太频繁”）");
}

TEST(ChapterChecks, IdenticalTextToAnotherChapter) {
    ChapterChecks checks;
    const std::string text = "　　第一段。\n　　第二段。";
    EXPECT_TRUE(checks.check(0, text).accepted());
    EXPECT_TRUE(checks.check(0, text).accepted()) << "a retry of the same chapter is no duplicate";
    const ChapterVerdict copy = checks.check(3, "第一段。 第二段。\r\n");
    EXPECT_EQ(copy.rejection, ChapterRejection::SameAsAnother);
    EXPECT_EQ(copy.sameAs, 0);
    EXPECT_EQ(copy.reason, "与第1章内容相同");
    EXPECT_TRUE(checks.check(4, "第一段。第三段。").accepted());
}

TEST(ChapterChecks, FarShorterThanTheMedianOnceItIsTrusted) {
    ChapterChecks checks;
    // Before five chapters are in, no median is trusted: a short first chapter is kept.
    EXPECT_TRUE(checks.check(0, chapterOf(40, 0)).accepted());
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(checks.check(i, chapterOf(1000, i)).accepted());
    }
    EXPECT_EQ(checks.medianLength(), 1000u);
    struct Case {
        int length;
        bool tooShort;
    };
    const Case cases[] = {{150, true}, {199, true}, {200, false}, {600, false}};
    for (const auto& c : cases) {
        ChapterChecks probe;
        for (int i = 0; i < 5; ++i) {
            probe.check(i, chapterOf(1000, i));
        }
        const ChapterVerdict v = probe.check(9, chapterOf(c.length, 9));
        EXPECT_EQ(v.rejection == ChapterRejection::TooShort, c.tooShort) << c.length;
        EXPECT_EQ(v.length, static_cast<std::size_t>(c.length));
    }
    const ChapterVerdict ad = checks.check(7, "本章未完，请点击下一页继续阅读");
    EXPECT_EQ(ad.rejection, ChapterRejection::TooShort);
    EXPECT_EQ(ad.reason, "内容过短（15字，中位数1000字）");
}

TEST(ChapterChecks, AKeptTextCountsAsSeen) {
    ChapterChecks checks;
    for (int i = 0; i < 5; ++i) {
        checks.check(i, chapterOf(1000, i));
    }
    const std::string notice = "请假一天，明天补上。";
    EXPECT_EQ(checks.check(5, notice).rejection, ChapterRejection::TooShort);
    checks.keep(5, notice);  // retries used up: the runner keeps it
    EXPECT_EQ(checks.check(6, notice).rejection, ChapterRejection::SameAsAnother);
}

// Real chapters from three sites: each passes against a median made of the others, while an ad line
// and the robot challenge page of one of them do not.
TEST(ChapterChecks, TheShortThresholdOnRealChapters) {
    const auto dir = test::realPagesDir();
    if (dir.empty()) {
        GTEST_SKIP() << "real pages not found";
    }
    std::vector<std::string> texts;
    for (const char* page : {"biquge-info/chapter.html", "xbiquge/chapter.html", "hjwzw/chapter.html"}) {
        texts.push_back(deleteHtmlTag(test::readBytes(dir / page)));
        ASSERT_FALSE(texts.back().empty()) << page;
    }
    ChapterCheckLimits limits;
    limits.medianAfter = 2;
    for (std::size_t checked = 0; checked < texts.size(); ++checked) {
        ChapterChecks checks(DEFAULT_BLOCK_SIGNATURES, limits);
        std::int64_t index = 0;
        for (std::size_t other = 0; other < texts.size(); ++other) {
            if (other != checked) {
                ASSERT_TRUE(checks.check(index++, texts[other]).accepted());
            }
        }
        const ChapterVerdict v = checks.check(index++, texts[checked]);
        std::cout << "real chapter " << checked << ": " << v.length << " characters, median of the others "
                  << checks.medianLength() << "\n";
        EXPECT_TRUE(v.accepted()) << v.reason;
        // Even a chapter half as long as this one would pass.
        EXPECT_GT(v.length / 2, limits.shortShare * checks.medianLength());
        EXPECT_FALSE(
            checks.check(index++, "本章未完，请点击下一页继续阅读。手机用户请访问m.example.test").accepted());
        const std::string challenge = deleteHtmlTag(test::readBytes(dir / "biquge-info/challenge.html"));
        EXPECT_FALSE(checks.check(index++, challenge).accepted());
    }
}

TEST(ChapterNumberOfTitle, DigitsAndChineseNumerals) {
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"第12章 风起", 12},
        {"第一百零五章 归来", 105},
        {"第十回 大闹天宫", 10},
        {"第 3 章", 3},
        {"卷一 第二章 夜", 2},
        {"序章", std::nullopt},
        {"第三卷 新的开始", std::nullopt},
        {"第12节", std::nullopt},
        {"请假条", std::nullopt},
        {"第三卷 第五章 雪", 5},
        {"第1章 第二卷开篇", 1},
        {"第章", std::nullopt},
        {"第x章", std::nullopt},
        {"第九十九回", 99},
    };
    for (const auto& [title, number] : cases) {
        EXPECT_EQ(chapterNumberOfTitle(title), number) << title;
    }
}

TEST(IntegrityReport, ListsEveryKindOfFault) {
    auto ok = [](const char* title) { return ChapterOutcome{title, true, {}}; };
    auto verdict = [](ChapterRejection r, std::string reason, std::int64_t sameAs = -1) {
        ChapterVerdict v;
        v.rejection = r;
        v.reason = std::move(reason);
        v.sameAs = sameAs;
        return v;
    };
    const std::vector<ChapterOutcome> book = {
        ok("第一章 起"),                                                             // 0
        {"第二章 承", false, {}},                                                    // 1 missing
        {"第三章 转", false, verdict(ChapterRejection::BlockPage, "疑似封锁页面")},  // 2 rejected
        ok("请假条"),                                                                // 3
        {"第六章 合", true, verdict(ChapterRejection::SameAsAnother, "相同", 0)},    // 4 dup, gap 4-5
        {"第七章 尾", true, verdict(ChapterRejection::TooShort, "过短")},            // 5 short
        ok("第1章 第二卷开篇"),                                                      // 6 new volume
        ok("第3章 续"),                                                              // 7 gap 2
    };
    const IntegrityReport r = buildIntegrityReport(book);
    EXPECT_FALSE(r.clean());
    EXPECT_EQ(r.missing, (std::vector<std::int64_t>{1}));
    ASSERT_EQ(r.rejected.size(), 1u);
    EXPECT_EQ(r.rejected[0].index, 2);
    EXPECT_EQ(r.rejected[0].reason, "疑似封锁页面");
    ASSERT_EQ(r.duplicated.size(), 1u);
    EXPECT_EQ(r.duplicated[0].index, 4);
    EXPECT_EQ(r.duplicated[0].sameAs, 0);
    EXPECT_EQ(r.suspiciouslyShort, (std::vector<std::int64_t>{5}));
    ASSERT_EQ(r.gaps.size(), 2u);
    EXPECT_EQ(r.gaps[0].afterIndex, 2);  // the notice between has no number
    EXPECT_EQ(r.gaps[0].firstMissing, 4u);
    EXPECT_EQ(r.gaps[0].lastMissing, 5u);
    EXPECT_EQ(r.gaps[1].afterIndex, 6);
    EXPECT_EQ(r.gaps[1].firstMissing, 2u);
    EXPECT_EQ(r.gaps[1].lastMissing, 2u);
    EXPECT_EQ(r.toRecapture(), (std::vector<std::int64_t>{1, 2, 4, 5}));

    EXPECT_TRUE(buildIntegrityReport({ok("第一章"), ok("第二章"), ok("尾声")}).clean());
    EXPECT_TRUE(buildIntegrityReport({}).clean());
}

}  // namespace
}  // namespace tomewick

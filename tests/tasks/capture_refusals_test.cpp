// What the checks refused: a text refused for a chapter that comes back the same is kept, also after a
// restart from the stored records (a later run); a text several chapters were refused never is, and a
// chapter that kept one stands refused again once another chapter returns it; the counts outlive a
// restart of the checks.

#include "tasks/capture_refusals.h"

#include <gtest/gtest.h>

namespace tomewick {
namespace {

std::string realText(int i) {
    std::string text;
    for (int k = 0; k < 30; ++k) {
        text += "这是第" + std::to_string(i) + "章的正文第" + std::to_string(k) + "句。";
    }
    return text;
}

const std::string kShort = "第7章 请假一天，明天补更。";
const std::string kBlockWords = "第8章 山门前的告示写着：请稍后再试，验证码三日后再发。";
const std::string kBlockPage = "访问太频繁，请稍后再试";

struct Refusals {
    CaptureRefusals refusals;
    std::vector<ChapterRefusalRecord> stored;

    Refusals() { restart(); }
    void restart() {
        refusals.restart(DEFAULT_BLOCK_SIGNATURES);
        for (int i = 0; i < 6; ++i) {
            refusals.seed(i, realText(i));
        }
    }
    // One capture of chapter `index` (id index + 100) through the gate; true when the text goes in.
    bool capture(std::int64_t index, const std::string& text, CaptureReport& report) {
        CaptureJob job;
        job.id = index + 100;
        job.index = index;
        report = {};
        report.id = job.id;
        const std::string answer = refusals.gate(job, report)(text);
        report.ok = answer.empty();
        refusals.note(report, false);
        for (auto& r : refusals.takeUnsaved()) {
            stored.push_back(std::move(r));
        }
        return answer.empty();
    }
    bool capture(std::int64_t index, const std::string& text) {
        CaptureReport report;
        return capture(index, text, report);
    }
    ChapterOutcome outcome(std::int64_t index, bool captured) const {
        ChapterOutcome o;
        o.captured = captured;
        refusals.fillOutcome(index + 100, o);
        return o;
    }
};

TEST(CaptureRefusals, TheSameTextForTheSameChapterIsKeptTheSecondTime) {
    struct Case {
        const char* name;
        std::string first, second;
        ChapterRejection kind;
        bool kept;
    };
    const Case cases[] = {
        {"a one-line chapter", kShort, kShort, ChapterRejection::TooShort, true},
        {"a copy of chapter 0", realText(0), realText(0), ChapterRejection::SameAsAnother, true},
        {"a chapter that says 验证码", kBlockWords, kBlockWords, ChapterRejection::BlockPage, true},
        {"re-wrapped, still the same", kShort, "第7章\n请假一天，\u3000明天补更。",
         ChapterRejection::TooShort, true},
        {"another text", kShort, "本章正在手打中，请稍后刷新。", ChapterRejection::TooShort, false},
    };
    for (const auto& c : cases) {
        Refusals r;
        CaptureReport report;
        EXPECT_FALSE(r.capture(9, c.first, report)) << c.name;
        EXPECT_EQ(report.verdict.rejection, c.kind) << c.name;
        EXPECT_TRUE(report.textStored) << c.name;
        ASSERT_EQ(r.stored.size(), 1u) << c.name;
        EXPECT_EQ(r.stored[0].text, c.first) << c.name;
        EXPECT_TRUE(r.outcome(9, false).keepable) << c.name;
        EXPECT_EQ(r.capture(9, c.second, report), c.kept) << c.name;
        EXPECT_EQ(report.kept, c.kept) << c.name;
        const ChapterOutcome o = r.outcome(9, c.kept);
        EXPECT_EQ(o.kept, c.kept) << c.name;
        EXPECT_EQ(r.refusals.count(ChapterRejection::None), c.kept ? 1 : 2) << c.name;
        const IntegrityReport built = buildIntegrityReport({o});
        EXPECT_EQ(built.kept.size(), c.kept ? 1u : 0u) << c.name;
        EXPECT_EQ(built.toRecapture().empty(), c.kept) << c.name;
        if (c.kept) {
            EXPECT_TRUE(r.stored.back().kept) << c.name;
        }
    }
}

// A later run: the records stored by the first are all the runner knows of the chapter.
TEST(CaptureRefusals, AStoredRefusalKeepsTheSameTextInALaterRun) {
    Refusals first;
    EXPECT_FALSE(first.capture(6, kShort));
    EXPECT_FALSE(first.capture(7, kBlockWords));

    Refusals later;
    later.refusals.remember(first.stored, [](std::int64_t) { return false; });
    const ChapterOutcome waiting = later.outcome(6, false);
    EXPECT_EQ(waiting.verdict.rejection, ChapterRejection::TooShort);
    EXPECT_TRUE(waiting.keepable);
    EXPECT_TRUE(later.capture(6, kShort));
    EXPECT_TRUE(later.capture(7, kBlockWords));
    EXPECT_EQ(later.refusals.count(ChapterRejection::None), 0);

    // And the run after that names them as kept without capturing them.
    std::vector<ChapterRefusalRecord> all = first.stored;
    all.insert(all.end(), later.stored.begin(), later.stored.end());
    Refusals third;
    third.refusals.remember(all, [](std::int64_t) { return true; });
    EXPECT_TRUE(third.outcome(6, true).kept);
    EXPECT_TRUE(third.outcome(7, true).kept);
}

TEST(CaptureRefusals, ATextSeveralChaptersWereRefusedIsNeverKept) {
    Refusals r;
    CaptureReport report;
    EXPECT_FALSE(r.capture(7, kBlockPage, report));
    EXPECT_FALSE(r.capture(8, kBlockPage, report));
    EXPECT_FALSE(report.textStored);  // a text that cannot be kept is not stored
    EXPECT_FALSE(r.stored.back().text.has_value());
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_FALSE(r.capture(7, kBlockPage)) << pass;
        EXPECT_FALSE(r.capture(8, kBlockPage)) << pass;
    }
    const ChapterOutcome o = r.outcome(7, false);
    EXPECT_TRUE(o.shared);
    EXPECT_FALSE(o.keepable);
    EXPECT_FALSE(r.refusals.keepablePrint(107).has_value());
    const IntegrityReport built = buildIntegrityReport({o});
    ASSERT_EQ(built.rejected.size(), 1u);
    EXPECT_TRUE(built.rejected[0].shared);
    EXPECT_TRUE(built.keepable().empty());

    // Nor in a later run.
    Refusals later;
    later.refusals.remember(r.stored, [](std::int64_t) { return false; });
    EXPECT_FALSE(later.capture(7, kBlockPage));
    EXPECT_TRUE(later.outcome(7, false).shared);
}

// Kept on its second capture, then another chapter is refused the same text: it stands refused again.
TEST(CaptureRefusals, AKeptTextAnotherChapterReturnsLaterIsRefusedAgain) {
    Refusals r;
    EXPECT_FALSE(r.capture(7, kShort));
    EXPECT_TRUE(r.capture(7, kShort));
    EXPECT_TRUE(r.outcome(7, true).kept);
    EXPECT_FALSE(r.capture(9, kShort));
    const ChapterOutcome o = r.outcome(7, true);
    EXPECT_FALSE(o.kept);
    EXPECT_TRUE(o.shared);
    const IntegrityReport built = buildIntegrityReport({o});
    EXPECT_EQ(built.toRecapture(), (std::vector<std::int64_t>{0}));
    EXPECT_FALSE(r.stored.back().kept);
    // A later run reads it the same way.
    Refusals later;
    later.refusals.remember(r.stored, [](std::int64_t id) { return id == 107; });
    EXPECT_FALSE(later.outcome(7, true).kept);
}

TEST(CaptureRefusals, TheUserKeepsARefusedTextAsItIs) {
    Refusals r;
    EXPECT_FALSE(r.capture(7, kShort));
    const auto print = r.refusals.keepablePrint(107);
    ASSERT_TRUE(print.has_value());
    EXPECT_EQ(*print, fingerprintText(chapterFingerprint(kShort)));
    EXPECT_EQ(print->size(), 16u);
    r.refusals.keptAsItIs(107, 7, kShort);
    auto records = r.refusals.takeUnsaved();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].kept);
    EXPECT_TRUE(r.outcome(7, true).kept);
    EXPECT_FALSE(r.refusals.keepablePrint(107).has_value());
}

TEST(CaptureRefusals, ARestartForgetsTheChaptersButKeepsTheCounts) {
    Refusals r;
    r.capture(1, kBlockPage);
    EXPECT_EQ(r.refusals.count(ChapterRejection::None), 1);
    r.restart();
    EXPECT_EQ(r.refusals.count(ChapterRejection::BlockPage), 1);
    EXPECT_EQ(r.refusals.refusedBefore(101), ChapterRejection::None);
    EXPECT_TRUE(r.outcome(1, false).rejectedBefore.empty());
}

}  // namespace
}  // namespace tomewick

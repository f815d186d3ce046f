// What the checks refused in a runner's life: a short text or a copy is kept when it comes back
// refused the same way, a block page never is; the counts outlive a restart of the checks.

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

// One capture of chapter `index` (id index + 100) through the gate; the gate's answer.
std::string capture(CaptureRefusals& refusals, std::int64_t index, const std::string& text,
                    CaptureReport& report) {
    CaptureJob job;
    job.id = index + 100;
    job.index = index;
    job.refusedBefore = refusals.refusedBefore(job.id);
    report = {};
    report.id = job.id;
    const std::string answer = refusals.gate(job, report)(text);
    report.ok = answer.empty();
    refusals.note(report, false);
    return answer;
}

TEST(CaptureRefusals, ASameKindRefusalKeepsAShortTextButNeverABlockPage) {
    struct Case {
        const char* name;
        std::string text;
        ChapterRejection kind;
        bool keptSecondTime;
    };
    const Case cases[] = {
        {"short", "第7章 请假一天，明天补更。", ChapterRejection::TooShort, true},
        {"copy of chapter 0", realText(0), ChapterRejection::SameAsAnother, true},
        {"block page", "访问太频繁，请稍后再试", ChapterRejection::BlockPage, false},
    };
    for (const auto& c : cases) {
        CaptureRefusals refusals;
        refusals.restart(DEFAULT_BLOCK_SIGNATURES);
        for (int i = 0; i < 6; ++i) {
            refusals.seed(i, realText(i));
        }
        CaptureReport report;
        EXPECT_FALSE(capture(refusals, 9, c.text, report).empty()) << c.name;
        EXPECT_EQ(report.verdict.rejection, c.kind) << c.name;
        EXPECT_EQ(refusals.refusedBefore(109), c.kind) << c.name;
        EXPECT_EQ(capture(refusals, 9, c.text, report).empty(), c.keptSecondTime) << c.name;
        EXPECT_EQ(report.kept, c.keptSecondTime) << c.name;
        ChapterOutcome outcome;
        refusals.fillOutcome(109, outcome);
        EXPECT_EQ(outcome.rejectedBefore.size(), c.keptSecondTime ? 1u : 2u) << c.name;
        EXPECT_EQ(outcome.verdict.rejection, c.kind) << c.name;
        EXPECT_EQ(refusals.count(c.kind), c.keptSecondTime ? 1 : 2) << c.name;
    }
}

TEST(CaptureRefusals, ARestartForgetsTheChaptersButKeepsTheCounts) {
    CaptureRefusals refusals;
    refusals.restart(DEFAULT_BLOCK_SIGNATURES);
    CaptureReport report;
    capture(refusals, 1, "访问太频繁，请稍后再试", report);
    EXPECT_EQ(refusals.count(ChapterRejection::None), 1);
    refusals.restart(DEFAULT_BLOCK_SIGNATURES);
    EXPECT_EQ(refusals.count(ChapterRejection::BlockPage), 1);
    EXPECT_EQ(refusals.refusedBefore(101), ChapterRejection::None);
    ChapterOutcome outcome;
    refusals.fillOutcome(101, outcome);
    EXPECT_TRUE(outcome.rejectedBefore.empty());
}

}  // namespace
}  // namespace tomewick

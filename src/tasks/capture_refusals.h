#pragma once

// What the chapter checks refused in one runner's life: the checks themselves, each chapter's last
// verdict and earlier reasons, and the counts by kind. The gate a capture runs its text through is
// made here; a copy or a short text that comes back refused the same way is kept (a real short
// chapter), a block page never is.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/chapter_capture.h"
#include "tasks/capture_workers.h"
#include "tasks/chapter_checks.h"

namespace tomewick {

class CaptureRefusals {
public:
    CaptureRefusals();
    // The checks start again from no chapters with these signatures; the counts stay, as they count
    // the refusals of the runner's whole life. Only while no capture runs.
    void restart(std::vector<std::string> signatures);

    // A chapter already in the book: it gives the median and is what a new one must not copy.
    void seed(std::int64_t index, std::string_view text);
    // The kind of the chapter's last refusal, None when it was never refused.
    ChapterRejection refusedBefore(std::int64_t id) const;
    // The gate of one capture, run on a worker: writes the verdict (and whether the text was kept)
    // into `report`. Thread safe.
    ChapterGate gate(const CaptureJob& job, CaptureReport& report);
    // A report back on the runner's thread; `rowComplete` when the chapter's earlier file stands.
    void note(const CaptureReport& report, bool rowComplete);
    // The chapter's verdict and earlier reasons for the integrity report.
    void fillOutcome(std::int64_t id, ChapterOutcome& outcome) const;
    // Refusals by kind (None: all of them).
    int count(ChapterRejection kind) const;

private:
    struct Notes {
        ChapterVerdict verdict;
        std::vector<std::string> rejectedBefore;
        ChapterRejection lastRefusal = ChapterRejection::None;
    };

    std::unique_ptr<ChapterChecks> m_checks;
    std::unordered_map<std::int64_t, Notes> m_notes;
    std::array<int, 4> m_counts{};
};

}  // namespace tomewick

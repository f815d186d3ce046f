#pragma once

// What the chapter checks refused: the checks themselves, each chapter's last verdict and earlier
// reasons, the counts by kind, and every text refused for each chapter by its fingerprint, as
// remembered across passes and runs (the runner loads and stores them in task.db). The gate a capture
// runs its text through is made here: a text refused for the same chapter before that comes back the
// same is kept (a real short chapter, or a story that says 验证码), unless another chapter was refused
// that text too (a block page many chapters return, which is never kept).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/chapter_capture.h"
#include "storage/chapter_refusal_store.h"
#include "tasks/capture_workers.h"
#include "tasks/chapter_checks.h"

namespace tomewick {

// A fingerprint as it is stored: 16 lower-case hex digits.
std::string fingerprintText(std::uint64_t fingerprint);

class CaptureRefusals {
public:
    CaptureRefusals();
    // The checks start again from no chapters with these signatures, and the chapters' refusals are
    // forgotten until remember() hands them back; the counts stay, as they count the refusals of the
    // runner's whole life. Only while no capture runs.
    void restart(std::vector<std::string> signatures);
    // The refusals stored earlier, oldest first. A chapter not `complete` stands refused by its latest
    // one; a complete one stands kept when its record says so and no other chapter had that text.
    void remember(const std::vector<ChapterRefusalRecord>& records,
                  const std::function<bool(std::int64_t id)>& complete);

    // A chapter already in the book: it gives the median and is what a new one must not copy.
    void seed(std::int64_t index, std::string_view text);
    // The kind of the chapter's last refusal in this runner's life, None when it was never refused.
    ChapterRejection refusedBefore(std::int64_t id) const;
    // The gate of one capture, run on a worker: writes the verdict (and whether the text was kept)
    // into `report`. Thread safe.
    ChapterGate gate(const CaptureJob& job, CaptureReport& report);
    // A report back on the runner's thread; `rowComplete` when the chapter's earlier file stands.
    void note(const CaptureReport& report, bool rowComplete);
    // The chapter's verdict and earlier reasons for the integrity report (`outcome.captured` set first).
    void fillOutcome(std::int64_t id, ChapterOutcome& outcome) const;
    // Refusals by kind (None: all of them).
    int count(ChapterRejection kind) const;
    // The checks have the median that judges a chapter's length. Thread safe.
    bool medianTrusted() const;

    // The fingerprint of the refused text the chapter may be kept with; nullopt when there is none.
    std::optional<std::string> keepablePrint(std::int64_t id) const;
    // The user kept the chapter (row `index`) with its refused text.
    void keptAsItIs(std::int64_t id, std::int64_t index, std::string_view text);

    // What changed since the last call, to be stored; `bytes` of text waiting.
    std::vector<ChapterRefusalRecord> takeUnsaved();
    // Records that could not be stored, to be stored with the next ones.
    void giveBack(std::vector<ChapterRefusalRecord> records);
    std::size_t unsavedCount() const;
    std::size_t unsavedBytes() const;

private:
    struct Notes {
        ChapterVerdict verdict;
        std::vector<std::string> rejectedBefore;
        ChapterRejection lastRefusal = ChapterRejection::None;
        bool kept = false;
        std::uint64_t keptPrint = 0;
        std::optional<std::uint64_t> lastPrint;  // of the text that stands refused
        bool lastStored = false;                 // that text is stored
    };
    // Which chapter was first refused a text, and whether another one was refused it too.
    struct Owner {
        std::int64_t id = 0;
        bool shared = false;
    };

    bool sharedLocked(std::uint64_t print) const;
    void pushLocked(ChapterRefusalRecord record);
    // The chapter kept a text that another chapter's refusal made shared: it stands refused again.
    void revoke(std::int64_t id, std::uint64_t print);

    std::unique_ptr<ChapterChecks> m_checks;
    std::unordered_map<std::int64_t, Notes> m_notes;
    std::array<int, 4> m_counts{};

    // Shared with the workers' gates.
    mutable std::mutex m_mutex;
    std::unordered_map<std::int64_t, std::vector<std::uint64_t>> m_printsOf;  // refused per chapter
    std::unordered_map<std::uint64_t, Owner> m_ownerOf;
    std::vector<ChapterRefusalRecord> m_unsaved;
    std::size_t m_unsavedBytes = 0;
};

}  // namespace tomewick

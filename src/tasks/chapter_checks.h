#pragma once

// Whether a captured chapter is the real text: not a "too many requests" page served as 200, not the
// same text as another chapter, not far shorter than the book's chapters so far. And the book's
// integrity before packaging: what is missing, rejected, doubled, short, and gaps in 第N章 numbers.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tomewick {

inline const std::vector<std::string> DEFAULT_BLOCK_SIGNATURES = {"访问太频繁", "请稍后再试", "验证码"};

enum class ChapterRejection { None, BlockPage, SameAsAnother, TooShort };

struct ChapterVerdict {
    ChapterRejection rejection = ChapterRejection::None;
    std::string reason;        // empty when accepted
    std::int64_t sameAs = -1;  // the other chapter's index for SameAsAnother
    std::size_t length = 0;    // characters of text, blanks not counted

    bool accepted() const { return rejection == ChapterRejection::None; }
};

struct ChapterCheckLimits {
    // Shorter than this share of the median is rejected. Real chapters run to thousands of
    // characters; ad and block pages to tens or a few hundred.
    double shortShare = 0.2;
    // The median is trusted once this many chapters were accepted.
    std::size_t medianAfter = 5;
    // A signature only marks a block page below this length (or below half the median, whichever is
    // larger): a long chapter whose story says 验证码 is still a chapter.
    std::size_t blockPageLongest = 1000;
};

// Characters of `text` that are not blanks (spaces, tabs, line breaks, the full-width space).
std::size_t chapterTextLength(std::string_view text);
// A hash of the text without its blanks: equal for the same text however it is wrapped.
std::uint64_t chapterFingerprint(std::string_view text);

// Checks chapters as they arrive; accepted ones feed the median and the identical-text check.
// Thread safe: the capture threads share one.
class ChapterChecks {
public:
    explicit ChapterChecks(std::vector<std::string> signatures = DEFAULT_BLOCK_SIGNATURES,
                           ChapterCheckLimits limits = {});

    // The verdict on chapter `index`'s text; an accepted text is remembered. Checking the same
    // index again (a retry) replaces nothing and is not a duplicate of itself.
    ChapterVerdict check(std::int64_t index, std::string_view text);
    // Keeps a text the caller accepts despite a verdict (retries used up): it then counts as seen.
    void keep(std::int64_t index, std::string_view text);

    // Median length of the accepted chapters; 0 while none.
    std::size_t medianLength() const;
    // Enough chapters were accepted for the median to judge the next ones.
    bool medianTrusted() const;

private:
    std::size_t medianLocked() const;
    void rememberLocked(std::int64_t index, std::uint64_t hash, std::size_t length);

    std::vector<std::string> m_signatures;
    ChapterCheckLimits m_limits;
    mutable std::mutex m_mutex;
    std::unordered_map<std::uint64_t, std::int64_t> m_indexOfHash;
    std::unordered_map<std::int64_t, std::size_t> m_lengthOfIndex;
    mutable std::size_t m_median = 0;    // as last taken…
    mutable std::size_t m_medianOf = 0;  // …over this many chapters
};

// How one chapter of the contents ended.
struct ChapterOutcome {
    std::string title;
    bool captured = false;   // text saved (perhaps despite a verdict, once retries were used up)
    ChapterVerdict verdict;  // the last check's verdict
    std::vector<std::string> rejectedBefore;  // reasons of earlier captures that were refused
    bool kept = false;      // captured with the refused text: it came back the same, or the user kept it
    bool keepable = false;  // not captured, and its refused text may be kept as it is
    bool shared = false;    // its refused text is another chapter's refused text too: never kept
};

struct RejectedChapter {
    std::int64_t index = 0;
    std::string reason;
    bool keepable = false;  // its refused text may be kept as it is
    bool shared = false;    // other chapters were refused the same text: it is never kept
};
// Captured with the text the checks refused: a real short chapter, or one the user kept.
struct KeptChapter {
    std::int64_t index = 0;
    std::string reason;  // why it was refused
};
struct DuplicatedChapter {
    std::int64_t index = 0;
    std::int64_t sameAs = 0;
};
// Captured well after earlier captures were refused: not a fault, shown so the user sees what was retried.
struct RetriedChapter {
    std::int64_t index = 0;
    std::vector<std::string> reasons;
};
// An illustration of a captured chapter that has not arrived (images/missing.txt): named, never a fault.
struct MissingIllustration {
    std::int64_t index = 0;  // the chapter's row
    std::string file;        // inside images/
    std::string url;
};
// Chapter numbers missing between two neighbouring numbered chapters.
struct NumberGap {
    std::int64_t afterIndex = 0;
    std::uint64_t firstMissing = 0;
    std::uint64_t lastMissing = 0;
};

struct IntegrityReport {
    std::vector<std::int64_t> missing;
    std::vector<RejectedChapter> rejected;
    std::vector<DuplicatedChapter> duplicated;
    std::vector<std::int64_t> suspiciouslyShort;
    std::vector<NumberGap> gaps;
    std::vector<RetriedChapter> retried;             // not counted by clean()
    std::vector<KeptChapter> kept;                   // not counted by clean(): decided, not to capture again
    std::vector<MissingIllustration> illustrations;  // not counted by clean(): never blocks the book

    bool clean() const;
    // Missing, rejected, duplicated and short chapters, ascending, each once.
    std::vector<std::int64_t> toRecapture() const;
    // The rejected chapters whose refused text may be kept as it is, ascending.
    std::vector<std::int64_t> keepable() const;
};

// The number of the first 第N章 or 第N回 in a title (digits or Chinese numerals); nullopt without one.
std::optional<std::uint64_t> chapterNumberOfTitle(std::string_view title);

// Indexes are positions in `chapters` (the contents order).
IntegrityReport buildIntegrityReport(const std::vector<ChapterOutcome>& chapters);

}  // namespace tomewick

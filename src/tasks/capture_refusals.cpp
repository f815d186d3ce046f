#include "tasks/capture_refusals.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace tomewick {

namespace {

std::optional<std::uint64_t> parsePrint(const std::string& text) {
    std::uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

ChapterRejection kindOf(int kind) {
    return kind >= 1 && kind <= 3 ? static_cast<ChapterRejection>(kind) : ChapterRejection::BlockPage;
}

}  // namespace

std::string fingerprintText(std::uint64_t fingerprint) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, fingerprint >>= 4) {
        out[static_cast<std::size_t>(i)] = kDigits[fingerprint & 0xF];
    }
    return out;
}

CaptureRefusals::CaptureRefusals() : m_checks(std::make_unique<ChapterChecks>()) {}

void CaptureRefusals::restart(std::vector<std::string> signatures) {
    m_checks = std::make_unique<ChapterChecks>(std::move(signatures));
    m_notes.clear();
    std::lock_guard lock(m_mutex);
    m_printsOf.clear();
    m_ownerOf.clear();
}

void CaptureRefusals::remember(const std::vector<ChapterRefusalRecord>& records,
                               const std::function<bool(std::int64_t id)>& complete) {
    std::lock_guard lock(m_mutex);
    for (const ChapterRefusalRecord& r : records) {
        const auto print = parsePrint(r.fingerprint);
        if (!print) {
            continue;
        }
        auto& prints = m_printsOf[r.chapterId];
        if (std::find(prints.begin(), prints.end(), *print) == prints.end()) {
            prints.push_back(*print);
        }
        auto [owner, added] = m_ownerOf.try_emplace(*print, Owner{r.chapterId, false});
        if (!added && owner->second.id != r.chapterId) {
            owner->second.shared = true;
        }
    }
    // The latest record of each chapter is its last word.
    for (const ChapterRefusalRecord& r : records) {
        const auto print = parsePrint(r.fingerprint);
        if (!print) {
            continue;
        }
        Notes& notes = m_notes[r.chapterId];
        const ChapterVerdict verdict{kindOf(r.kind), r.reason, -1, 0};
        if (complete(r.chapterId)) {
            // Kept, unless another chapter was refused that text since: then it stands refused.
            notes.kept = r.kept && !sharedLocked(*print);
            notes.keptPrint = *print;
            notes.verdict = r.kept ? verdict : ChapterVerdict{};
            notes.lastPrint.reset();
        } else {
            notes.kept = false;
            notes.verdict = verdict;
            notes.lastPrint = print;
            notes.lastStored = r.text.has_value();
        }
    }
}

void CaptureRefusals::seed(std::int64_t index, std::string_view text) {
    m_checks->keep(index, text);
}

ChapterRejection CaptureRefusals::refusedBefore(std::int64_t id) const {
    auto it = m_notes.find(id);
    return it == m_notes.end() ? ChapterRejection::None : it->second.lastRefusal;
}

bool CaptureRefusals::sharedLocked(std::uint64_t print) const {
    auto it = m_ownerOf.find(print);
    return it != m_ownerOf.end() && it->second.shared;
}

void CaptureRefusals::pushLocked(ChapterRefusalRecord record) {
    m_unsavedBytes += record.text ? record.text->size() : 0;
    m_unsaved.push_back(std::move(record));
}

ChapterGate CaptureRefusals::gate(const CaptureJob& job, CaptureReport& report) {
    return [this, &job, &report](std::string_view text) -> std::string {
        report.verdict = m_checks->check(job.index, text);
        if (report.verdict.accepted()) {
            return {};
        }
        const std::uint64_t print = chapterFingerprint(text);
        report.fingerprint = print;
        std::lock_guard lock(m_mutex);
        auto& prints = m_printsOf[job.id];
        const bool before = std::find(prints.begin(), prints.end(), print) != prints.end();
        auto [owner, added] = m_ownerOf.try_emplace(print, Owner{job.id, false});
        if (!added && owner->second.id != job.id && !owner->second.shared) {
            owner->second.shared = true;
            report.sharedWith = owner->second.id;
        }
        // The same text for the same chapter again is the chapter; the same text for several chapters
        // is the site's page, not theirs.
        if (before && !owner->second.shared) {
            m_checks->keep(job.index, text);
            report.kept = true;
            return {};
        }
        if (!before) {
            prints.push_back(print);
        }
        report.textStored = !owner->second.shared;
        ChapterRefusalRecord record{job.id,
                                    fingerprintText(print),
                                    static_cast<int>(report.verdict.rejection),
                                    report.verdict.reason,
                                    false,
                                    std::nullopt};
        if (report.textStored) {
            record.text = std::string(text);
        }
        pushLocked(std::move(record));
        return report.verdict.reason;
    };
}

void CaptureRefusals::revoke(std::int64_t id, std::uint64_t print) {
    auto it = m_notes.find(id);
    if (it == m_notes.end()) {
        return;
    }
    Notes& notes = it->second;
    if (notes.lastPrint == print) {
        notes.lastStored = false;
    }
    if (!notes.kept || notes.keptPrint != print) {
        return;
    }
    notes.kept = false;
    std::lock_guard lock(m_mutex);
    pushLocked({id, fingerprintText(print), static_cast<int>(notes.verdict.rejection), notes.verdict.reason,
                false, std::nullopt});
}

void CaptureRefusals::note(const CaptureReport& r, bool rowComplete) {
    if (r.sharedWith >= 0) {
        revoke(r.sharedWith, r.fingerprint);
    }
    Notes& notes = m_notes[r.id];
    if (r.verdict.accepted()) {
        // A good text, or one that never reached the checks (the fetch failed): the last word stays.
        if (r.ok) {
            if (notes.kept) {
                std::lock_guard lock(m_mutex);
                pushLocked({r.id, fingerprintText(notes.keptPrint), static_cast<int>(notes.verdict.rejection),
                            notes.verdict.reason, false, std::nullopt});
            }
            notes.verdict = {};
            notes.kept = false;
            notes.lastPrint.reset();
        }
        return;
    }
    if (r.kept) {
        notes.verdict = r.verdict;
        notes.kept = true;
        notes.keptPrint = r.fingerprint;
        notes.lastPrint.reset();
        std::lock_guard lock(m_mutex);
        pushLocked({r.id, fingerprintText(r.fingerprint), static_cast<int>(r.verdict.rejection),
                    r.verdict.reason, true, std::nullopt});
        return;
    }
    ++m_counts[static_cast<std::size_t>(r.verdict.rejection)];
    notes.rejectedBefore.push_back(r.verdict.reason);
    notes.lastRefusal = r.verdict.rejection;
    // A complete row keeps its earlier file: a refused recapture does not make it broken.
    if (!rowComplete) {
        notes.verdict = r.verdict;
        notes.kept = false;
        notes.lastPrint = r.fingerprint;
        notes.lastStored = r.textStored;
    }
}

void CaptureRefusals::fillOutcome(std::int64_t id, ChapterOutcome& outcome) const {
    auto it = m_notes.find(id);
    if (it == m_notes.end()) {
        return;
    }
    const Notes& notes = it->second;
    outcome.rejectedBefore = notes.rejectedBefore;
    // A kept chapter whose file went is missing, not refused.
    if (notes.kept && !outcome.captured) {
        return;
    }
    outcome.verdict = notes.verdict;
    outcome.kept = notes.kept;
    std::lock_guard lock(m_mutex);
    if (notes.kept) {
        return;
    }
    if (notes.lastPrint) {
        outcome.shared = sharedLocked(*notes.lastPrint);
        outcome.keepable = notes.lastStored && !outcome.shared;
    } else if (outcome.captured && !outcome.verdict.accepted()) {
        // Kept once, then another chapter was refused the same text.
        outcome.shared = sharedLocked(notes.keptPrint);
    }
}

bool CaptureRefusals::medianTrusted() const {
    return m_checks && m_checks->medianTrusted();
}

int CaptureRefusals::count(ChapterRejection kind) const {
    if (kind == ChapterRejection::None) {
        int all = 0;
        for (int n : m_counts) {
            all += n;
        }
        return all;
    }
    return m_counts[static_cast<std::size_t>(kind)];
}

std::optional<std::string> CaptureRefusals::keepablePrint(std::int64_t id) const {
    auto it = m_notes.find(id);
    if (it == m_notes.end() || it->second.kept || !it->second.lastPrint || !it->second.lastStored) {
        return std::nullopt;
    }
    std::lock_guard lock(m_mutex);
    if (sharedLocked(*it->second.lastPrint)) {
        return std::nullopt;
    }
    return fingerprintText(*it->second.lastPrint);
}

void CaptureRefusals::keptAsItIs(std::int64_t id, std::int64_t index, std::string_view text) {
    Notes& notes = m_notes[id];
    if (!notes.lastPrint) {
        return;
    }
    m_checks->keep(index, text);
    notes.kept = true;
    notes.keptPrint = *notes.lastPrint;
    notes.lastPrint.reset();
    std::lock_guard lock(m_mutex);
    pushLocked({id, fingerprintText(notes.keptPrint), static_cast<int>(notes.verdict.rejection),
                notes.verdict.reason, true, std::nullopt});
}

std::vector<ChapterRefusalRecord> CaptureRefusals::takeUnsaved() {
    std::lock_guard lock(m_mutex);
    m_unsavedBytes = 0;
    return std::exchange(m_unsaved, {});
}

void CaptureRefusals::giveBack(std::vector<ChapterRefusalRecord> records) {
    std::lock_guard lock(m_mutex);
    // Older first: a later word on the same chapter and text replaces an earlier one when stored.
    for (auto& r : m_unsaved) {
        records.push_back(std::move(r));
    }
    m_unsaved = std::move(records);
    m_unsavedBytes = 0;
    for (const auto& r : m_unsaved) {
        m_unsavedBytes += r.text ? r.text->size() : 0;
    }
}

std::size_t CaptureRefusals::unsavedCount() const {
    std::lock_guard lock(m_mutex);
    return m_unsaved.size();
}

std::size_t CaptureRefusals::unsavedBytes() const {
    std::lock_guard lock(m_mutex);
    return m_unsavedBytes;
}

}  // namespace tomewick

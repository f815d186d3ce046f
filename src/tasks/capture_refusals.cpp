#include "tasks/capture_refusals.h"

#include <utility>

namespace tomewick {

CaptureRefusals::CaptureRefusals() : m_checks(std::make_unique<ChapterChecks>()) {}

void CaptureRefusals::restart(std::vector<std::string> signatures) {
    m_checks = std::make_unique<ChapterChecks>(std::move(signatures));
    m_notes.clear();
}

void CaptureRefusals::seed(std::int64_t index, std::string_view text) {
    m_checks->keep(index, text);
}

ChapterRejection CaptureRefusals::refusedBefore(std::int64_t id) const {
    auto it = m_notes.find(id);
    return it == m_notes.end() ? ChapterRejection::None : it->second.lastRefusal;
}

ChapterGate CaptureRefusals::gate(const CaptureJob& job, CaptureReport& report) {
    return [this, &job, &report](std::string_view text) -> std::string {
        report.verdict = m_checks->check(job.index, text);
        if (report.verdict.accepted()) {
            return {};
        }
        // A page that says it is a block page never is the chapter; a real chapter that is short or
        // equal to another is kept once it came back the same way.
        if (report.verdict.rejection == job.refusedBefore &&
            report.verdict.rejection != ChapterRejection::BlockPage) {
            m_checks->keep(job.index, text);
            report.kept = true;
            return {};
        }
        return report.verdict.reason;
    };
}

void CaptureRefusals::note(const CaptureReport& r, bool rowComplete) {
    Notes& notes = m_notes[r.id];
    if (r.verdict.accepted()) {
        // A good text, or one that never reached the checks (the fetch failed): the last word stays.
        if (r.ok) {
            notes.verdict = {};
        }
        return;
    }
    if (r.kept) {
        notes.verdict = r.verdict;
        return;
    }
    ++m_counts[static_cast<std::size_t>(r.verdict.rejection)];
    notes.rejectedBefore.push_back(r.verdict.reason);
    notes.lastRefusal = r.verdict.rejection;
    // A complete row keeps its earlier file: a refused recapture does not make it broken.
    if (!rowComplete) {
        notes.verdict = r.verdict;
    }
}

void CaptureRefusals::fillOutcome(std::int64_t id, ChapterOutcome& outcome) const {
    if (auto it = m_notes.find(id); it != m_notes.end()) {
        outcome.verdict = it->second.verdict;
        outcome.rejectedBefore = it->second.rejectedBefore;
    }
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

}  // namespace tomewick

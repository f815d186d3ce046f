// The capture runner's memory of refusals in task.db, and keeping the chapters the report lists with
// the text they were refused with.

#include <algorithm>
#include <unordered_set>

#include "engine/file_utils.h"
#include "engine/log.h"
#include "storage/chapter_refusal_store.h"
#include "tasks/capture_runner.h"
#include "tasks/capture_texts.h"

namespace tomewick {

namespace fs = std::filesystem;

namespace {

// Refusals are stored once this many wait, or this much refused text, whichever comes first; and at
// the end of every pass. A killed run loses at most these: their chapters are refused once more.
constexpr std::size_t kRefusalBatch = 256;
constexpr std::size_t kRefusalBatchBytes = std::size_t{1} << 20;

}  // namespace

void CaptureRunner::loadRefusals() {
    auto records = loadChapterRefusals(m_config.folder, m_config.taskId);
    if (!records) {
        logLine("loadChapterRefusals: " + records.error());
        return;
    }
    m_refusals.remember(*records, [this](std::int64_t id) {
        const std::size_t row = rowOf(id);
        return row < m_rows.size() && m_rows[row].complete;
    });
}

void CaptureRunner::saveRefusals(bool force) {
    if (!force && m_refusals.unsavedCount() < kRefusalBatch &&
        m_refusals.unsavedBytes() < kRefusalBatchBytes) {
        return;
    }
    std::vector<ChapterRefusalRecord> records = m_refusals.takeUnsaved();
    if (records.empty()) {
        return;
    }
    if (auto s = storeChapterRefusals(m_config.folder, m_config.taskId, records); !s) {
        logLine("storeChapterRefusals: " + s.error());
        m_refusals.giveBack(std::move(records));
    }
}

CaptureRunner::KeepResult CaptureRunner::keepListed() {
    KeepResult result;
    if (!m_polite.enabled || busy() || closing()) {
        return result;
    }
    // The refused texts are read back from task.db: whatever waits goes there first.
    saveRefusals(true);
    std::vector<std::int64_t> ids;
    for (auto index : integrityReport().keepable()) {
        const auto row = static_cast<std::size_t>(index);
        if (row >= m_rows.size() || m_rows[row].complete) {
            continue;
        }
        RunnerRow& r = m_rows[row];
        const auto print = m_refusals.keepablePrint(r.id);
        if (!print) {
            continue;
        }
        auto text = loadRefusedText(m_config.folder, m_config.taskId, r.id, *print);
        if (!text || !*text) {
            logLine("keepListed: " + (text ? std::string("no text of ") + r.filename : text.error()));
            continue;
        }
        auto written =
            writeTextFileSized(fs::path(m_tailSave) / r.filename, **text, m_tailCode, Durability::Now);
        if (!written) {
            logLine("keepListed: " + written.error());
            continue;
        }
        m_refusals.keptAsItIs(r.id, index, **text);
        m_marks.add(r.id, static_cast<std::int64_t>(written->size), written->hash);
        r.complete = true;
        r.size = std::to_string(written->size);
        ++m_completeCount;
        ids.push_back(r.id);
        m_hooks.rowChanged(row, false);
    }
    // Kept before complete: a run killed in between finds the same text again and keeps it.
    saveRefusals(true);
    if (!ids.empty()) {
        // A mark task.db refuses now waits for the next flush; the output then waits for it too.
        m_marks.flush(m_tailSave, true);
        const std::unordered_set<std::int64_t> kept(ids.begin(), ids.end());
        std::erase_if(m_pending, [&](std::int64_t id) { return kept.contains(id); });
        std::erase_if(m_failures, [&](std::int64_t id) { return kept.contains(id); });
    }
    result.kept = ids.size();
    result.left = integrityReport().toRecapture().size();
    std::string text = replaceBraces("已保留@1{}@1个章节", {std::to_string(result.kept)});
    if (result.left > 0) {
        text += replaceBraces("，仍有@1{}@1个章节需要重新捕获", {std::to_string(result.left)});
    }
    logLine("keepListed: kept " + std::to_string(result.kept) + ", left " + std::to_string(result.left));
    m_hooks.status(text + "。");
    const bool whole =
        std::all_of(m_rows.begin(), m_rows.end(), [](const RunnerRow& row) { return row.complete; });
    if (whole && result.kept > 0) {
        m_passSize = m_rows.size();
        writeOutput();
    }
    m_hooks.stateChanged();
    return result;
}

}  // namespace tomewick

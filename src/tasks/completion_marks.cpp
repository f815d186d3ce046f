#include "tasks/completion_marks.h"

#include "engine/file_utils.h"
#include "engine/log.h"
#include "storage/task_store.h"

namespace tomewick {

namespace {

constexpr std::size_t kMarkBatch = 32;
// Each batch costs a sync and a transaction; a killed run fetches again at most this much of its work.
constexpr auto kMarkInterval = std::chrono::milliseconds(1000);

}  // namespace

void CompletionMarks::flush(const std::string& saveFolder, bool force) {
    if (m_ids.empty()) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!force && m_ids.size() < kMarkBatch && now - m_lastFlush < kMarkInterval) {
        return;
    }
    // Each chapter file was synced by its worker, in parallel, but not its folder: the folder is synced
    // once for the batch before any of it is marked complete. Unsynced, nothing is marked; the next
    // flush tries again.
    if (auto s = syncWrittenFiles(saveFolder); !s) {
        logLine("syncWrittenFiles: " + s.error());
        m_lastFlush = now;
        return;
    }
    if (auto s = markChaptersComplete(m_folder, m_ids, 1); !s) {
        logLine("markChaptersComplete: " + s.error());
    }
    m_ids.clear();
    m_lastFlush = now;
}

}  // namespace tomewick

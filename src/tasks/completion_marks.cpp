#include "tasks/completion_marks.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/file_utils.h"
#include "engine/log.h"
#include "storage/database.h"

namespace tomewick {

namespace {

// Each flush costs a sync and a transaction; a killed run fetches again at most this much of its work.
constexpr auto kMarkInterval = std::chrono::milliseconds(1000);
// Or once this many marks wait: the first chapters of a run are marked soon, and as the batch doubles
// with each flush, a fast run pays for few of them.
constexpr std::size_t kFirstBatch = 32;
constexpr std::size_t kLargestBatch = 512;
// A flush in the middle of a pass waits this long for another writer's lock, then tries again at the
// next one: the runner keeps handing out chapters meanwhile.
constexpr int kPassBusyTimeoutMs = 200;

}  // namespace

CompletionMarks::CompletionMarks(ProgramFolder folder, std::int64_t taskId, PaceNow now)
    : m_folder(std::move(folder)),
      m_taskId(taskId),
      m_now(now ? std::move(now) : PaceNow(PaceClock::now)),
      m_lastFlush(m_now()),
      m_batch(kFirstBatch) {}

void CompletionMarks::add(std::int64_t id, std::int64_t size, std::optional<std::uint64_t> hash) {
    m_waiting[id] = ChapterMark{id, true, size, hash};
}

void CompletionMarks::unmark(std::int64_t id) {
    m_waiting[id] = ChapterMark{id, false, std::nullopt, std::nullopt};
}

bool CompletionMarks::flush(const std::string& saveFolder, bool force) {
    if (m_waiting.empty()) {
        return true;
    }
    const PaceTime now = m_now();
    if (!force && m_waiting.size() < m_batch && now - m_lastFlush < kMarkInterval && now >= m_lastFlush) {
        return false;
    }
    m_lastFlush = now;
    // The files are made durable before any of them is marked complete. Unsynced, nothing is marked;
    // the next flush tries again.
    if (auto s = syncWrittenFiles(saveFolder); !s) {
        m_error = s.error();
        logLine("syncWrittenFiles: " + s.error());
        return false;
    }
    std::vector<ChapterMark> marks;
    marks.reserve(m_waiting.size());
    for (const auto& [id, mark] : m_waiting) {
        marks.push_back(mark);
    }
    if (auto s = recordChapterMarks(m_folder, m_taskId, marks,
                                    force ? INT_DB_BUSY_TIMEOUT_MS : kPassBusyTimeoutMs);
        !s) {
        m_error = s.error();
        logLine("recordChapterMarks: " + s.error() + " (" + std::to_string(marks.size()) +
                " marks kept for the next flush)");
        return false;
    }
    m_waiting.clear();
    m_error.clear();
    m_batch = std::min(m_batch * 2, kLargestBatch);
    return true;
}

}  // namespace tomewick

#pragma once

// Chapters whose files are written, waiting to be marked complete in task.db (and chapters to be
// marked not complete again): recorded together once the interval has passed or a batch is full,
// after the save folder was synced, so a killed run loses at most one interval of marks. A mark the
// database refuses (a lock held too long) stays and goes with the next flush; none is ever dropped.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "storage/chapter_marks.h"
#include "storage/program_folder.h"
#include "storage/task_store.h"
#include "tasks/site_pace.h"

namespace tomewick {

class CompletionMarks {
public:
    // `now` tells when the interval has passed (empty: the system clock).
    CompletionMarks(ProgramFolder folder, std::int64_t taskId, PaceNow now);

    // The chapter's file is written, `size` bytes with that hash: complete at the next flush.
    void add(std::int64_t id, std::int64_t size, std::optional<std::uint64_t> hash);
    // Not complete any more (its file went, or it is to be captured again).
    void unmark(std::int64_t id);
    // Forgets what waits (the task was reset).
    void clear() { m_waiting.clear(); }
    bool empty() const { return m_waiting.empty(); }
    // Marks not in task.db yet.
    std::size_t waiting() const { return m_waiting.size(); }
    // Why the latest flush recorded nothing; empty after one that did.
    const std::string& lastError() const { return m_error; }

    // Records what waits once the interval has passed since the last flush; `force` records now and
    // waits the full time for a lock another writer holds. True when nothing waits afterwards.
    bool flush(const std::string& saveFolder, bool force);

private:
    ProgramFolder m_folder;
    std::int64_t m_taskId = 0;
    PaceNow m_now;
    std::map<std::int64_t, ChapterMark> m_waiting;  // by chapter: the latest word on it wins
    PaceTime m_lastFlush{};
    std::size_t m_batch = 0;  // marks waiting that make a flush due before the interval
    std::string m_error;
};

}  // namespace tomewick

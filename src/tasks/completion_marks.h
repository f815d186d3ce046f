#pragma once

// Chapters whose files are written, waiting to be marked complete in task.db: marked in batches, each
// after the save folder was synced, so a killed run loses at most one batch of marks.

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "storage/program_folder.h"

namespace tomewick {

class CompletionMarks {
public:
    explicit CompletionMarks(ProgramFolder folder) : m_folder(std::move(folder)) {}

    void add(std::int64_t id) { m_ids.push_back(id); }
    void clear() { m_ids.clear(); }
    bool empty() const { return m_ids.empty(); }
    // Marks the waiting chapters once a batch is full or the interval has passed; `force` marks now.
    void flush(const std::string& saveFolder, bool force);

private:
    ProgramFolder m_folder;
    std::vector<std::int64_t> m_ids;
    std::chrono::steady_clock::time_point m_lastFlush{};
};

}  // namespace tomewick

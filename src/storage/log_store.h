#pragma once

// The download history (system.db log): one record per created task, read, pruned and cleared by
// the history window. Deleting a record never touches its task.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/result.h"
#include "storage/program_folder.h"

namespace tomewick {

struct LogRecord {
    std::int64_t id = 0;
    std::int64_t task_id = 0;
    std::string url, name, time, savepath;
    std::int64_t chapter = 0;
    std::int64_t capture = 0;
};

// All records in creation order (ascending id); creates the table when missing.
Result<std::vector<LogRecord>> loadLogRecords(const ProgramFolder& folder);
// The records of these ids, in creation order.
Result<std::vector<LogRecord>> loadLogRecords(const ProgramFolder& folder,
                                              const std::vector<std::int64_t>& ids);
// One transaction; returns how many rows went.
Result<std::int64_t> deleteLogRecords(const ProgramFolder& folder, const std::vector<std::int64_t>& ids);
Result<std::int64_t> clearLogRecords(const ProgramFolder& folder);

}  // namespace tomewick

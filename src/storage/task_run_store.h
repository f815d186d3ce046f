#pragma once

// When each task last ran in a task window and what went wrong then, one row per task in task.db
// (table TaskRun, its own table beside the others), for a main window of hundreds of books.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/result.h"
#include "storage/program_folder.h"

namespace tomewick {

inline constexpr std::string_view DDL_TASK_RUN =
    "CREATE TABLE IF NOT EXISTS TaskRun (task_id Integer PRIMARY KEY, updated Text, error Text)";

struct TaskRunRecord {
    std::int64_t taskId = 0;
    std::string updated;  // as the caller writes time
    std::string error;    // empty: the run finished the task
};

// Inserts or replaces the task's record.
Status saveTaskRun(const ProgramFolder& folder, const TaskRunRecord& record);
// Every record, by task id.
Result<std::map<std::int64_t, TaskRunRecord>> loadTaskRuns(const ProgramFolder& folder);

}  // namespace tomewick

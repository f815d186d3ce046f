#pragma once

// Whether each task's book is still being written, in the status column of CaptureTask. Databases
// made before the column existed get it on first use, every task ongoing.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "engine/result.h"
#include "storage/program_folder.h"

namespace tomewick {

class Connection;

enum class TaskStatus {
    Ongoing = 0,  // new tasks, and every task of an older database
    Finished = 1,
};

inline constexpr std::string_view DDL_CAPTURE_TASK_STATUS =
    "ALTER TABLE CaptureTask ADD COLUMN status Integer DEFAULT 0";

// "连载中" or "已完结".
std::string_view taskStatusText(TaskStatus status);
// "ongoing"/"连载"/"连载中" and "finished"/"完结"/"已完结"; nullopt for anything else.
std::optional<TaskStatus> parseTaskStatus(std::string_view text);

// Adds the column to a CaptureTask table that lacks it (the table is made first when missing).
Status ensureTaskStatusColumn(Connection& connection);

// Every task's status by id.
Result<std::map<std::int64_t, TaskStatus>> loadTaskStatuses(const ProgramFolder& folder);
// Fails when the task does not exist.
Result<TaskStatus> loadTaskStatus(const ProgramFolder& folder, std::int64_t task_id);
// Fails when the task does not exist.
Status setTaskStatus(const ProgramFolder& folder, std::int64_t task_id, TaskStatus status);

}  // namespace tomewick

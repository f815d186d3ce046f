#pragma once

// Removing a task's files from its save folder (delete and restart of a task, reset in the task
// window). Plain C++: no Qt.

#include "storage/program_folder.h"

#include <cstdint>

namespace tomewick {

// Deletes the task's chapter files and its recorded output file; with `dir` 1 also removes the save
// folder when it is empty afterwards. Only files inside the save folder are ever touched (a name that
// would lead out of it is skipped). Returns the number of files deleted.
int deleteTaskFiles(const ProgramFolder& folder, std::int64_t task_id, int dir);

}  // namespace tomewick

#pragma once

// What a killed capture, update or chapter removal may have left, put right when the next one starts:
// the renames of an update or removal whose chapter list was never stored are undone, the temporary
// files of writers that are gone and the files of removed chapters leave the save folder, and the latest
// chapters marked complete whose files a crash of the system lost are to be captured again. And whether
// the output still holds the book as its rows say.

#include <cstddef>
#include <cstdint>

#include "engine/result.h"
#include "storage/program_folder.h"
#include "tasks/task_lock.h"

namespace tomewick {

struct TaskRepair {
    std::size_t renamesUndone = 0;
    int temporariesRemoved = 0;  // of dead writers, and removed chapters' files
    // Latest marked chapters whose file no longer is what was recorded: now not complete.
    std::size_t chaptersLost = 0;
};

// Run with the task's lock held, before its rows are read.
Result<TaskRepair> repairTask(const ProgramFolder& folder, std::int64_t task_id);

// The task's lock, then its repair: what every command and window that writes the task's chapters
// starts with. Fails when another holds the task or what a killed update left cannot be put back
// (the task is left alone then: a capture over files that are not where the rows say would save
// chapters under other chapters' names).
Result<TaskLock> claimTask(const ProgramFolder& folder, std::int64_t task_id, TaskRepair* repair = nullptr);

// The output as the rows stand: every chapter complete and, for a form that writes a file, the
// recorded output is the file the form writes now and no chapter file is newer than it. An output
// cut off by a kill, or older than chapters captured since, is not current.
bool outputIsCurrent(const ProgramFolder& folder, std::int64_t task_id);

}  // namespace tomewick

#pragma once

// The chapter file renames an update plans, kept in task.db (table RenameJournal) from before the
// first rename until the new chapter list is committed, which removes them in the same transaction.
// Renames still listed at the next start of a capture or an update belong to an update that was
// killed before its list was stored: they are undone then, so files and rows agree again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"
#include "storage/program_folder.h"

namespace tomewick {

inline constexpr std::string_view DDL_RENAME_JOURNAL =
    "CREATE TABLE IF NOT EXISTS RenameJournal (id Integer PRIMARY KEY AUTOINCREMENT, task_id Integer, "
    "step Integer, source Text, target Text)";

struct PlannedRename {
    std::string from, to;  // whole paths
};

// The task's journal replaced by these renames, in the order they are to be done; one transaction.
Status writeRenameJournal(const ProgramFolder& folder, std::int64_t task_id,
                          const std::vector<PlannedRename>& renames);
// In the order they were to be done; empty when no update of the task was cut short.
Result<std::vector<PlannedRename>> loadRenameJournal(const ProgramFolder& folder, std::int64_t task_id);
Status clearRenameJournal(const ProgramFolder& folder, std::int64_t task_id);

}  // namespace tomewick

#pragma once

// Renaming a book's chapter files as a whole, under the task's rename journal (storage/rename_journal.h):
// the renames are listed before the first one, so a failure or a kill part way is undone from the list.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/result.h"
#include "storage/program_folder.h"

namespace tomewick {

struct FileRename {
    std::filesystem::path from, to;
    bool replace = false;  // `to` may hold a file of no worth; otherwise a taken name refuses the rename
};

// A test seam of the journaled renames: called once the journal is written (0) and after each rename
// (the count done); false stops there as a kill would: nothing undone, nothing stored.
using RenameProbe = std::function<bool(std::size_t renamed)>;

// Renames in the order given, each appended to `done`, up to the first failure (a name taken by a file
// that is not moving away first, or a rename the system refuses); the journal undoes what was done. A
// probe that says stop leaves everything as it stands and sets `stopped`.
Status renameUntilStopped(const std::vector<FileRename>& renames, std::vector<FileRename>& done,
                          const RenameProbe& probe, bool& stopped);

// Undoes the renames of an update or a removal cut short before its list was stored, last first, each
// only where its new name is there and its old name free; the journal is cleared once all are back.
// The count undone.
Result<std::size_t> undoUnfinishedRenames(const ProgramFolder& folder, std::int64_t task_id);

}  // namespace tomewick

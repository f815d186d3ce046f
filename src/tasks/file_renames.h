#pragma once

// Renaming a book's chapter files as a whole: every rename done, or none.

#include <filesystem>
#include <vector>

#include "engine/result.h"

namespace tomewick {

struct FileRename {
    std::filesystem::path from, to;
};

// Undoes `done`, the last rename first.
void undoRenames(const std::vector<FileRename>& done);

// Renames in the order given, each appended to `done`; on a failure undoes all of `done` (clearing it)
// and says which file could not be renamed.
Status renameAll(const std::vector<FileRename>& renames, std::vector<FileRename>& done);

}  // namespace tomewick

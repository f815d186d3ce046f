#pragma once

// The completion marks of a capture in task.db: each chapter marked complete with its file's size and
// hash and the number of the flush that marked it, so the next start can check the latest marked
// chapters against their files. Older task.db files get the three columns the first time they are used.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/result.h"
#include "storage/database.h"
#include "storage/program_folder.h"

namespace tomewick {

// A chapter's completion as a capture records it; size and hash of its file when known.
struct ChapterMark {
    std::int64_t id = 0;
    bool complete = true;
    std::optional<std::int64_t> fileSize;
    std::optional<std::uint64_t> fileHash;
};

// Adds fileSize, fileHash and markSeq to a ChaptersList that lacks them, and their index.
Status ensureChapterMarkColumns(Connection& connection);

// One transaction that waits at most `busyTimeoutMs` for another writer's lock: each chapter of the
// task complete as its mark says, with its size and hash and this flush's number (the task's latest
// plus one); a chapter not complete loses all three. Nothing is written when it fails.
Status recordChapterMarks(const ProgramFolder& folder, std::int64_t task_id,
                          const std::vector<ChapterMark>& marks, int busyTimeoutMs);

struct RecordedMark {
    std::int64_t id = 0;
    std::string filename;
    std::optional<std::int64_t> fileSize;
    std::optional<std::uint64_t> fileHash;
};

// The task's complete chapters marked by its latest `flushes` flushes, and at least its `atLeast` latest
// marked ones, newest first; chapters marked without a size (by an older program) are not among them.
Result<std::vector<RecordedMark>> loadRecentMarks(const ProgramFolder& folder, std::int64_t task_id,
                                                  int flushes, int atLeast);

}  // namespace tomewick

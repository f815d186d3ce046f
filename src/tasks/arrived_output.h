#pragma once

// A book from the chapters that arrived, for a task whose missing chapters cannot be had (yet): the
// task's own output form from its complete chapters, a one-line note standing where each missing
// chapter belongs. The chapter files are always kept, so the whole book can be made once the rest
// arrives; the task stays unfinished. Also: removing chapters from a task for good.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/chinese_convert.h"
#include "engine/result.h"
#include "storage/program_folder.h"
#include "tasks/file_renames.h"
#include "tasks/final_output.h"

namespace tomewick {

// Why the site did not give a chapter, from its last answer: "页面不存在（404）" for 404 and 410,
// "服务器返回N" for another error status, "未能下载" without one.
std::string missingReasonOfStatus(long status);

struct MissingChapter {
    std::size_t row = 0;  // position in the task, from 0
    std::string title;
    std::string reason;
};

// The line the book holds in place of a missing chapter.
std::string missingChapterNote(const MissingChapter& chapter);

struct ArrivedOutput {
    OutputResult output;  // form 0 writes nothing: path is the save folder
    std::size_t written = 0;
    std::vector<MissingChapter> missing;  // in book order
};

// The task's output form from its complete chapters whose file is there. `reasons` by row (may be
// shorter, or empty) say why a chapter is missing; a chapter without one is "未能下载". Fails when no
// chapter arrived or the output cannot be written; the output path is recorded in the task row.
Result<ArrivedOutput> writeArrivedOutput(const ProgramFolder& folder, std::int64_t task_id,
                                         const std::vector<std::string>& reasons = {},
                                         std::optional<TextConversion> conversion = std::nullopt);

// Removes chapters (by id) from a task: their rows and files go, the later chapter files take the
// names of their new positions (on a failure every rename is undone and nothing changes), and the
// task's chapter count follows. A task keeps at least one chapter. The renames are listed in the
// task's rename journal before the first one and leave it with the new list in one commit, so a
// removal killed in between is undone at the next start (repairTask). `afterRename`: file_renames.h.
Status removeTaskChapters(const ProgramFolder& folder, std::int64_t task_id,
                          const std::vector<std::int64_t>& chapterIds, const RenameProbe& afterRename = {});

// The name a removed chapter's file steps aside to until the new list is stored; a file of that form
// left by a removal killed after its commit is removed at the next start.
std::string removedChapterFileName(const std::string& name);
bool isRemovedChapterFileName(const std::string& name);

}  // namespace tomewick

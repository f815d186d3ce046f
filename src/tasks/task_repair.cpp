#include "tasks/task_repair.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/chapter_capture.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "storage/task_store.h"
#include "tasks/arrived_output.h"
#include "tasks/book_update.h"
#include "tasks/file_renames.h"
#include "tasks/final_output.h"
#include "tasks/mark_check.h"

namespace tomewick {

namespace fs = std::filesystem;

Result<TaskRepair> repairTask(const ProgramFolder& folder, std::int64_t task_id) {
    using R = Result<TaskRepair>;
    TaskRepair repair;
    auto undone = undoUnfinishedRenames(folder, task_id);
    if (!undone) {
        return R::failure("上次中断的更新未能复原：" + undone.error());
    }
    repair.renamesUndone = *undone;
    if (auto task = loadTask(folder, task_id); task && !task->save.empty()) {
        const fs::path save(task->save);
        repair.temporariesRemoved = removeStaleTemporaryFiles(save);
        // With the journal replayed, a removed chapter's file still standing aside belongs to a removal
        // killed after its list was stored.
        std::error_code ec;
        for (fs::directory_iterator it(save, ec), end; !ec && it != end; it.increment(ec)) {
            if (isRemovedChapterFileName(it->path().filename().string()) && it->is_regular_file(ec) &&
                fs::remove(it->path(), ec)) {
                ++repair.temporariesRemoved;
            }
        }
    }
    // After the renames are undone: the files are where the rows say.
    if (auto check = uncompleteLostChapters(folder, task_id); check) {
        repair.chaptersLost = check->lost.size();
    } else {
        logLine("uncompleteLostChapters: " + check.error());
    }
    return repair;
}

Result<TaskLock> claimTask(const ProgramFolder& folder, std::int64_t task_id, TaskRepair* repair) {
    auto lock = TaskLock::acquire(folder, task_id);
    if (!lock) {
        return lock;
    }
    auto repaired = repairTask(folder, task_id);
    if (!repaired) {
        return Result<TaskLock>::failure(repaired.error());
    }
    if (repair != nullptr) {
        *repair = *repaired;
    }
    return lock;
}

bool outputIsCurrent(const ProgramFolder& folder, std::int64_t task_id) {
    auto task = loadTask(folder, task_id);
    auto chapters = loadChapters(folder, task_id);
    if (!task || !chapters || chapters->empty()) {
        return false;
    }
    std::vector<fs::path> files;
    files.reserve(chapters->size());
    const auto n = static_cast<std::int64_t>(chapters->size());
    for (std::int64_t i = 0; i < n; ++i) {
        if ((*chapters)[static_cast<std::size_t>(i)].complete != 1) {
            return false;
        }
        files.push_back(fs::path(task->save) / getChapterFilename(i + 1, n, (*chapters)[i].name));
    }
    const fs::path expected = expectedOutputPath(task->save, task->name, task->saveModel, files);
    if (expected.empty()) {
        return true;  // form 0: the chapter files are the output
    }
    std::error_code ec;
    if (task->filename.empty() || fs::path(task->filename) != expected ||
        !fs::is_regular_file(expected, ec)) {
        return false;
    }
    const auto written = fs::last_write_time(expected, ec);
    if (ec) {
        return false;
    }
    for (const fs::path& f : files) {
        std::error_code missing;
        const auto changed = fs::last_write_time(f, missing);
        // A deleting form removed the file once the output held it.
        if (!missing && changed > written) {
            return false;
        }
    }
    return true;
}

}  // namespace tomewick

#include "app/task_files.h"

#include "engine/file_utils.h"
#include "engine/log.h"
#include "storage/task_store.h"

#include <system_error>

namespace tomewick {

namespace {

namespace fs = std::filesystem;

// True when `file` lies directly in `folder` (names from the database are not trusted to stay inside).
bool directlyIn(const fs::path& folder, const fs::path& file) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(folder, ec);
    if (ec) {
        return false;
    }
    const fs::path b = fs::weakly_canonical(file.parent_path(), ec);
    return !ec && a == b;
}

bool removeRegularFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file, ec))) {
        return false;
    }
    return fs::remove(file, ec) && !ec;
}

}  // namespace

int deleteTaskFiles(const ProgramFolder& folder, std::int64_t task_id, int dir) {
    auto task = loadTask(folder, task_id);
    if (!task) {
        return 0;
    }
    if (task->save.empty()) {
        return 0;
    }
    const fs::path save = fs::u8path(task->save);
    int count = 0;
    if (auto chapters = loadChapters(folder, task_id)) {
        for (const auto& ch : *chapters) {
            const fs::path name = fs::u8path(ch.filename);
            // A plain file name only: no folder part, no "." or "..".
            if (ch.filename.empty() || name != name.filename() || name == "." || name == "..") {
                continue;
            }
            if (removeRegularFile(save / name)) {
                ++count;
            }
        }
    }
    if (!task->filename.empty()) {
        const fs::path output = fs::u8path(task->filename);
        if (output.has_filename() && directlyIn(save, output)) {
            if (removeRegularFile(output)) {
                ++count;
            }
        } else if (output.has_filename()) {
            logLine("deleteTaskFiles: output outside the save folder left alone: " + task->filename);
        }
    }
    if (dir == 1 && isEmptyDir(save)) {
        std::error_code ec;
        fs::remove(save, ec);
    }
    return count;
}

}  // namespace tomewick

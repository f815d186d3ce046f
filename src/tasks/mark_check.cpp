#include "tasks/mark_check.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "engine/content_hash.h"
#include "storage/chapter_marks.h"
#include "storage/task_store.h"
#include "tasks/final_output.h"

namespace tomewick {

namespace fs = std::filesystem;

namespace {

// The file as its mark recorded it: its size first (a look at the folder entry), then its hash.
bool matchesMark(const fs::path& file, const RecordedMark& mark) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || static_cast<std::int64_t>(size) != *mark.fileSize) {
        return false;
    }
    if (!mark.fileHash) {
        return true;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !in.bad() && bytes.size() == size && contentHash(bytes) == *mark.fileHash;
}

}  // namespace

Result<MarkCheck> uncompleteLostChapters(const ProgramFolder& folder, std::int64_t task_id) {
    using R = Result<MarkCheck>;
    auto task = loadTask(folder, task_id);
    if (!task) {
        return R::failure(task.error());
    }
    auto marks = loadRecentMarks(folder, task_id, INT_CHECKED_FLUSHES, INT_CHECKED_MARKS);
    if (!marks) {
        return R::failure(marks.error());
    }
    MarkCheck check;
    check.checked = marks->size();
    // A form that deletes the chapter files removed them once its output held them.
    const bool filesGoWithOutput = saveModelDeletesChapters(task->saveModel);
    std::vector<ChapterMark> lost;
    for (const RecordedMark& m : *marks) {
        const fs::path file = fs::path(task->save) / m.filename;
        std::error_code ec;
        if (filesGoWithOutput && !fs::exists(file, ec)) {
            continue;
        }
        if (!matchesMark(file, m)) {
            lost.push_back(ChapterMark{m.id, false, std::nullopt, std::nullopt});
            check.lost.push_back(m.id);
        }
    }
    if (!lost.empty()) {
        if (Status s = recordChapterMarks(folder, task_id, lost, 5000); !s) {
            return R::failure(s.error());
        }
    }
    return check;
}

}  // namespace tomewick

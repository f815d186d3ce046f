#include "tasks/arrived_output.h"

#include <algorithm>
#include <random>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "engine/chapter_capture.h"
#include "engine/file_utils.h"
#include "engine/request_profile.h"
#include "storage/rename_journal.h"
#include "storage/settings.h"
#include "storage/task_store.h"
#include "tasks/file_renames.h"

namespace tomewick {

namespace fs = std::filesystem;

namespace {

// A folder of its own for the notes, named as the save folder so archive members read the same.
class NoteFolder {
public:
    explicit NoteFolder(const fs::path& save) {
        std::random_device random;
        std::error_code ec;
        m_root = fs::temp_directory_path(ec) / ("tomewick-notes-" + std::to_string(random()));
        m_folder = m_root / save.filename();
        fs::create_directories(m_folder, ec);
    }
    ~NoteFolder() {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    NoteFolder(const NoteFolder&) = delete;
    NoteFolder& operator=(const NoteFolder&) = delete;
    const fs::path& folder() const { return m_folder; }

private:
    fs::path m_root, m_folder;
};

fs::path saveFolderOf(const std::string& save) {
    fs::path folder = fs::u8path(save);
    while (!folder.has_filename() && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    return folder;
}

}  // namespace

std::string missingReasonOfStatus(long status) {
    if (status == 404 || status == 410) {
        return "页面不存在（" + std::to_string(status) + "）";
    }
    if (status == 401 || status == 403) {
        return "服务器拒绝访问（" + std::to_string(status) + "）" + std::string(STR_REFUSAL_HINT);
    }
    if (status >= 400) {
        return "服务器返回" + std::to_string(status);
    }
    return "未能下载";
}

std::string missingChapterNote(const MissingChapter& chapter) {
    return "【本章缺失：" + chapter.title + "，" + chapter.reason + "】";
}

Result<ArrivedOutput> writeArrivedOutput(const ProgramFolder& folder, std::int64_t task_id,
                                         const std::vector<std::string>& reasons,
                                         std::optional<TextConversion> conversion) {
    using R = Result<ArrivedOutput>;
    auto task = loadTask(folder, task_id);
    if (!task) {
        return R::failure(task.error());
    }
    auto chapters = loadChapters(folder, task_id);
    if (!chapters) {
        return R::failure(chapters.error());
    }
    const fs::path save = saveFolderOf(task->save);
    NoteFolder notes(save);
    ArrivedOutput result;
    std::vector<fs::path> files;
    const auto n = static_cast<std::int64_t>(chapters->size());
    for (std::int64_t i = 0; i < n; ++i) {
        const ChapterRow& c = (*chapters)[static_cast<std::size_t>(i)];
        const std::string name = getChapterFilename(i + 1, n, c.name);
        const fs::path file = save / name;
        std::error_code ec;
        if (c.complete == 1 && fs::is_regular_file(file, ec)) {
            files.push_back(file);
            ++result.written;
            continue;
        }
        MissingChapter missing;
        missing.row = static_cast<std::size_t>(i);
        missing.title = c.name;
        const auto row = static_cast<std::size_t>(i);
        missing.reason = c.complete == 1 ? std::string("章节文件已不在")
                         : row < reasons.size() && !reasons[row].empty() ? reasons[row]
                                                                         : std::string("未能下载");
        // The note in the chapter files' encoding; one it cannot hold still says where the gap is.
        const fs::path note = notes.folder() / name;
        if (!writeTextFile(note, "\n" + missingChapterNote(missing), task->code).ok() &&
            !writeTextFile(note, "\n[" + std::to_string(i + 1) + "]", task->code).ok()) {
            return R::failure("cannot write the note of chapter " + std::to_string(i + 1));
        }
        files.push_back(note);
        result.missing.push_back(std::move(missing));
    }
    if (result.written == 0) {
        return R::failure("没有已下载的章节");
    }
    if (task->saveModel == SAVE_CHAPTER_FILES) {
        result.output.path = save / "";
        return result;
    }
    OutputOptions options = taskOutputOptions(folder, task_id, conversion);
    options.folder = save;
    options.keepChapterFiles = true;
    auto out = OutputFinalFile(task->saveModel, files, task->name, task->code, options);
    if (!out) {
        return R::failure(out.error());
    }
    if (auto s = updateTaskFilename(folder, task_id, out->path.string()); !s) {
        return R::failure(s.error());
    }
    result.output = std::move(*out);
    return result;
}

std::string removedChapterFileName(const std::string& name) {
    return "." + name + ".removed";
}

bool isRemovedChapterFileName(const std::string& name) {
    constexpr std::string_view kEnd = ".removed";
    return name.size() > 1 + kEnd.size() && name.front() == '.' && name.ends_with(kEnd);
}

Status removeTaskChapters(const ProgramFolder& folder, std::int64_t task_id,
                          const std::vector<std::int64_t>& chapterIds, const RenameProbe& afterRename) {
    auto task = loadTask(folder, task_id);
    if (!task) {
        return Status::failure(task.error());
    }
    auto chapters = loadChapters(folder, task_id);
    if (!chapters) {
        return Status::failure(chapters.error());
    }
    const std::unordered_set<std::int64_t> gone(chapterIds.begin(), chapterIds.end());
    std::vector<ChapterRow> kept;
    std::vector<std::int64_t> removed;
    for (const ChapterRow& c : *chapters) {
        if (gone.contains(c.id)) {
            removed.push_back(c.id);
        } else {
            kept.push_back(c);
        }
    }
    if (removed.empty()) {
        return success();
    }
    if (kept.empty()) {
        return Status::failure("任务至少要保留一个章节");
    }
    const fs::path save = saveFolderOf(task->save);
    const auto oldCount = static_cast<std::int64_t>(chapters->size());
    const auto newCount = static_cast<std::int64_t>(kept.size());
    // The removed chapters' files step aside first (their names may be taken by the moves), and go
    // only once the list is stored. Then, positions only shrinking, in book order each name is free
    // before it is taken, unless a file that is not the book's holds it.
    std::vector<FileRename> renames;
    std::size_t asides = 0;
    std::error_code ec;
    for (std::int64_t i = 0; i < oldCount; ++i) {
        const ChapterRow& c = (*chapters)[static_cast<std::size_t>(i)];
        const std::string name = getChapterFilename(i + 1, oldCount, c.name);
        if (gone.contains(c.id) && fs::is_regular_file(save / name, ec)) {
            renames.push_back({save / name, save / removedChapterFileName(name), true});
            ++asides;
        }
    }
    std::int64_t position = 0, oldPosition = 0;
    for (const ChapterRow& c : *chapters) {
        ++oldPosition;
        if (gone.contains(c.id)) {
            continue;
        }
        ChapterRow& row = kept[static_cast<std::size_t>(position)];
        ++position;
        const std::string oldName = getChapterFilename(oldPosition, oldCount, c.name);
        row.serial = position;
        row.filename = getChapterFilename(position, newCount, c.name);
        if (oldName != row.filename && fs::exists(save / oldName, ec)) {
            renames.push_back({save / oldName, save / row.filename});
        }
    }
    if (!renames.empty()) {
        std::vector<PlannedRename> plan;
        plan.reserve(renames.size());
        for (const FileRename& r : renames) {
            plan.push_back({r.from.string(), r.to.string()});
        }
        if (Status s = writeRenameJournal(folder, task_id, plan); !s) {
            return Status::failure("无法记录章节文件的重命名：" + s.error());
        }
    }
    std::vector<FileRename> done;
    bool stopped = false;
    if (Status s = renameUntilStopped(renames, done, afterRename, stopped); !s) {
        if (!stopped) {
            (void)undoUnfinishedRenames(folder, task_id);
        }
        return s;
    }
    // The new list clears the journal in the same commit.
    if (Status s = removeTaskChapterRows(folder, task_id, removed, kept); !s) {
        (void)undoUnfinishedRenames(folder, task_id);
        return s;
    }
    for (std::size_t i = 0; i < asides; ++i) {
        fs::remove(renames[i].to, ec);
    }
    return success();
}

}  // namespace tomewick

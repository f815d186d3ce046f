#include "editor/task_draft.h"

#include "engine/book_images.h"

#include <system_error>

#include "engine/directory.h"
#include "engine/file_utils.h"

namespace tomewick {
namespace fs = std::filesystem;

Status checkBookName(std::string_view name) {
    if (trimName(name).empty()) {
        return Status::failure("书籍名称不能为空，请先填写@1书籍名称@1再生成任务！");
    }
    return success();
}

std::string defaultSaveFolder(const ProgramFolder& folder, const Settings& settings,
                              std::string_view bookName) {
    const fs::path parent = settings.SavePath.empty() ? folder.downloadDir() : fs::path(settings.SavePath);
    return (parent / legalFileName(bookName)).string();
}

std::string applySaveFolderRule(std::string_view saveFolder, std::string_view bookName,
                                const fs::path& fallbackParent) {
    fs::path path{std::string(saveFolder)};
    while (!path.empty() && path.filename().empty() && path.has_relative_path()) {
        path = path.parent_path();
    }
    const fs::path parent = path.empty() ? fallbackParent : path.parent_path();
    return (parent / legalFileName(bookName)).string();
}

Result<std::int64_t> storeEditedTask(const ProgramFolder& folder, const Settings& settings,
                                     const TaskDraft& draft, const ChapterList& list) {
    if (Status name = checkBookName(draft.bookName); !name.ok()) {
        return Result<std::int64_t>::failure(name.error());
    }
    NewTask task;
    task.name = draft.bookName;
    task.url = draft.url;
    task.code = settings.Code.empty() ? std::string("UTF-8") : settings.Code;
    task.saveModel = draft.saveModel.value_or(settings.SaveModel);
    const fs::path fallback = settings.SavePath.empty() ? folder.downloadDir() : fs::path(settings.SavePath);
    task.save = applySaveFolderRule(draft.saveFolder, draft.bookName, fallback);
    task.rules = draft.rules;
    task.status = draft.status;
    task.request = draft.request;
    task.chapters = list.chapters();
    task.info = draft.info;
    task.infoRules = draft.infoRules;
    std::error_code ec;
    fs::create_directories(fs::path(task.save).parent_path(), ec);
    auto id = storeTask(folder, task);
    if (id && !draft.coverBytes.empty()) {
        // Beside the chapter files to come; a cover not written is fetched again by the output.
        fs::create_directories(task.save, ec);
        if (!findCoverFile(task.save)) {
            (void)writeImageFile(fs::path(task.save) / "cover", draft.coverBytes);
        }
    }
    return id;
}

}  // namespace tomewick

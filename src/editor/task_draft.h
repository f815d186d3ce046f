#pragma once

// What the editor stores as a task: the book name check, the save folder rule and the task record
// handed to the task store.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "editor/chapter_list.h"
#include "engine/result.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"
#include "storage/settings.h"
#include "storage/task_store.h"

namespace tomewick {

// Book name used when the contents page names none.
inline constexpr std::string_view STR_UNNAMED_BOOK = "未命名书籍";

// A blank name would put every chapter file straight into the parent folder: refused with the reason.
Status checkBookName(std::string_view name);

// The first save folder: the settings' SavePath (the download folder when unset) and the book name
// made legal as a file name.
std::string defaultSaveFolder(const ProgramFolder& folder, const Settings& settings,
                              std::string_view bookName);

// The save folder with its last component replaced by the book name made legal as a file name; a
// trailing separator does not count as a component. An empty folder takes `fallbackParent`.
std::string applySaveFolderRule(std::string_view saveFolder, std::string_view bookName,
                                const std::filesystem::path& fallbackParent);

struct TaskDraft {
    std::string bookName;
    std::string url;         // the table-of-contents address as typed
    std::string saveFolder;  // the field as the user left it
    RuleList rules;
    std::optional<int> saveModel;  // the output form chosen in the editor; none: the SaveModel setting
    TaskStatus status = TaskStatus::Ongoing;  // as the contents page says
    RequestProfile request;                   // kept with the task; empty: its site's preset's apply
    BookInfo info;                            // author, description, cover, category as the user left them
    BookInfoRules infoRules;
    std::string coverBytes;  // the cover as fetched with the contents; written into the save folder
};

// Applies the save folder rule, then stores the task row, its six rule rows, its book information, the
// chapters and the history record (settings Code; the draft's output form, else the setting SaveModel). The
// save folder's parent is made: the capture makes only the last level. Refuses a blank name and an empty
// list.
Result<std::int64_t> storeEditedTask(const ProgramFolder& folder, const Settings& settings,
                                     const TaskDraft& draft, const ChapterList& list);

}  // namespace tomewick

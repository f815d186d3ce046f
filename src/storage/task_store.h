#pragma once

// Download tasks in task.db (with their history record in system.db): storing a new task and the
// task and chapter reads and writes of the main window, the task window and the capture runner.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/book_info.h"
#include "engine/request_profile.h"
#include "engine/result.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"
#include "storage/task_status_store.h"

namespace tomewick {

struct NewChapter {
    std::string name;
    std::string url;
};

struct NewTask {
    std::string name;  // book name
    std::string url;   // table-of-contents address
    std::string code;  // output encoding
    std::string save;  // save folder
    int saveModel = 0;
    TaskStatus status = TaskStatus::Ongoing;  // as the contents page says; ongoing when it says nothing
    RuleList rules;
    std::vector<NewChapter> chapters;
    RequestProfile request;  // the task's own request settings; empty: those of its site's preset
    BookInfo info;           // from the contents page, as the user left it
    BookInfoRules infoRules;
};

// One transaction: the CaptureTask row, six rule rows, its BookInfo row and one ChaptersList row per chapter
// (serial 1..n, file name by getChapterFilename); after the commit the history row in system.db. On failure
// nothing of the task is kept and the reason is returned. Creates missing tables first. An empty
// chapter list is refused.
Result<std::int64_t> storeTask(const ProgramFolder& folder, const NewTask& task);

// The local time as "%Y-%m-%d %H:%M:%S" (history record time).
std::string localTimeText();

struct TaskRow {
    std::int64_t id = 0;
    std::int64_t chapter = 0;
    std::int64_t capture = 0;
    std::string name, url, code, save;
    int saveModel = 0;
    std::string filename;
};

struct ChapterRow {
    std::int64_t id = 0, task_id = 0, serial = 0;
    std::string name, url;
    int complete = 0;
    std::string filename;
};

Result<std::vector<TaskRow>> loadTasks(const ProgramFolder& folder);  // ascending id
// Fails when the task does not exist.
Result<TaskRow> loadTask(const ProgramFolder& folder, std::int64_t task_id);
// In book order: ascending serial (ascending id for a task never updated, where the two agree).
Result<std::vector<ChapterRow>> loadChapters(const ProgramFolder& folder, std::int64_t task_id);

struct TaskCounts {
    std::int64_t total = 0, complete = 0;
};
// Chapter rows and complete chapter rows per task id, in one query (tasks without chapters absent).
Result<std::map<std::int64_t, TaskCounts>> loadTaskCounts(const ProgramFolder& folder);
// The counts of one task (zero counts when it has no chapters).
Result<TaskCounts> loadTaskCount(const ProgramFolder& folder, std::int64_t task_id);

// Sets complete of the chapters, one transaction; a size and hash recorded with an earlier mark go.
Status markChaptersComplete(const ProgramFolder& folder, const std::vector<std::int64_t>& chapterIds,
                            int complete = 1);
// An updated chapter list, one transaction: rows with id 0 are inserted, the others get their serial,
// name, url, complete and filename; the task's chapter count (and its history row's) follows.
Status rewriteTaskChapters(const ProgramFolder& folder, std::int64_t task_id,
                           const std::vector<ChapterRow>& chapters);
// Chapters removed from a task, one transaction: the rows of `removed` deleted, `remaining` (the rest
// of the book) stored as rewriteTaskChapters stores them; the task's chapter count follows.
Status removeTaskChapterRows(const ProgramFolder& folder, std::int64_t task_id,
                             const std::vector<std::int64_t>& removed,
                             const std::vector<ChapterRow>& remaining);
// Restart: every chapter of the task back to complete = 0.
Status resetTaskChapters(const ProgramFolder& folder, std::int64_t task_id);
// The task row, its chapter rows, its rule rows, its refusals, its rename journal and its BookInfo row,
// one transaction; the history row is kept.
Status deleteTaskRows(const ProgramFolder& folder, std::int64_t task_id);

// Fresh start of a capture: the task's save folder, output form and output encoding.
Status updateTaskOutput(const ProgramFolder& folder, std::int64_t task_id, const std::string& save,
                        int saveModel, const std::string& code);
// The count stored at the end of each capture pass.
Status updateTaskCapture(const ProgramFolder& folder, std::int64_t task_id, std::int64_t capture);
// Path of the last final output file.
Status updateTaskFilename(const ProgramFolder& folder, std::int64_t task_id, const std::string& filename);
// The downloaded count of the task's history row(s) in system.db.
Status updateLogCapture(const ProgramFolder& folder, std::int64_t task_id, std::int64_t capture);

}  // namespace tomewick

#include "storage/task_store.h"

#include <ctime>

#include "engine/chapter_capture.h"
#include "engine/log.h"
#include "storage/book_info_store.h"
#include "storage/chapter_marks.h"
#include "storage/chapter_refusal_store.h"
#include "storage/db_operations.h"
#include "storage/rename_journal.h"
#include "storage/request_store.h"
#include "storage/table_layouts.h"
#include "storage/task_status_store.h"

namespace tomewick {

namespace {

Status execOn(const ProgramFolder& folder, std::string_view db, std::string_view sql,
              const SqlParams& params) {
    auto connection = Connection::open(folder.database(db));
    if (!connection) {
        return Status::failure(connection.error());
    }
    return connection->exec(sql, params);
}

Status createTaskTablesOn(Connection& connection) {
    for (std::string_view ddl :
         {DDL_CHAPTERS_LIST, DDL_CHAPTERS_LIST_INDEX, DDL_CAPTURE_TASK, DDL_TASK_CAPTURE_SETUP}) {
        if (Status s = connection.exec(ddl); !s) {
            return s;
        }
    }
    if (Status s = ensureTaskStatusColumn(connection); !s) {
        return s;
    }
    return ensureChapterMarkColumns(connection);
}

Result<std::int64_t> insertTask(Connection& connection, const NewTask& task) {
    using R = Result<std::int64_t>;
    Status s = connection.exec(
        "INSERT INTO CaptureTask (chapter, name, url, code, save, saveModel, status) VALUES (?, ?, ?, ?, ?, "
        "?, "
        "?)",
        {static_cast<std::int64_t>(task.chapters.size()), task.name, task.url, task.code, task.save,
         static_cast<std::int64_t>(task.saveModel), static_cast<std::int64_t>(task.status)});
    if (!s) {
        return R::failure("CaptureTask: " + s.error());
    }
    const std::int64_t id = connection.lastInsertId();
    if (s = writeTaskRules(connection, id, task.rules); !s) {
        return R::failure("CaptureSetup: " + s.error());
    }
    if (s = writeTaskRequest(connection, id, task.request); !s) {
        return R::failure("CaptureSetup: " + s.error());
    }
    if (s = writeBookInfo(connection, id, {task.info, task.infoRules}); !s) {
        return R::failure("BookInfo: " + s.error());
    }
    // One prepared insert reused per row: any chapter count, no limit on bound variables.
    auto insert = connection.prepare(
        "INSERT INTO ChaptersList (task_id, serial, name, url, complete, filename) VALUES (?, ?, ?, ?, 0, "
        "?)");
    if (!insert) {
        return R::failure("ChaptersList: " + insert.error());
    }
    const auto count = static_cast<std::int64_t>(task.chapters.size());
    for (std::int64_t serial = 1; serial <= count; ++serial) {
        const NewChapter& chapter = task.chapters[serial - 1];
        s = insert->execute(
            {id, serial, chapter.name, chapter.url, getChapterFilename(serial, count, chapter.name)});
        if (!s) {
            return R::failure("ChaptersList: " + s.error());
        }
    }
    return id;
}

Status insertLogRecord(const ProgramFolder& folder, std::int64_t task_id, const NewTask& task) {
    auto connection = Connection::open(folder.database(SYSTEM_DB));
    if (!connection) {
        return Status::failure(connection.error());
    }
    if (Status s = connection->exec(DDL_LOG); !s) {
        return s;
    }
    return connection->exec(
        "INSERT INTO log (task_id, url, name, time, savepath, chapter, capture) VALUES (?, ?, ?, ?, ?, ?, 0)",
        {task_id, task.url, task.name, localTimeText(), task.save,
         static_cast<std::int64_t>(task.chapters.size())});
}

TaskRow taskFromRow(const SqlRow& row) {
    TaskRow task;
    task.id = sqlInt(row[0]);
    task.chapter = sqlInt(row[1]);
    task.capture = sqlInt(row[2]);
    task.name = sqlText(row[3]);
    task.url = sqlText(row[4]);
    task.code = sqlText(row[5]);
    task.save = sqlText(row[6]);
    task.saveModel = static_cast<int>(sqlInt(row[7]));
    task.filename = sqlText(row[8]);
    return task;
}

constexpr std::string_view kTaskColumns =
    "SELECT id, chapter, capture, name, url, code, save, saveModel, filename FROM CaptureTask";

}  // namespace

std::string localTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    const std::size_t size = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(buffer, size);
}

Result<std::int64_t> storeTask(const ProgramFolder& folder, const NewTask& task) {
    using R = Result<std::int64_t>;
    if (task.chapters.empty()) {
        return R::failure("a task needs at least one chapter");
    }
    auto connection = Connection::open(folder.database(TASK_DB));
    if (!connection) {
        return R::failure(connection.error());
    }
    if (Status s = createTaskTablesOn(*connection); !s) {
        return R::failure(s.error());
    }
    auto transaction = Transaction::start(*connection);
    if (!transaction) {
        return R::failure(transaction.error());
    }
    R id = insertTask(*connection, task);
    if (!id) {
        return id;  // the transaction rolls back as it goes
    }
    if (Status s = transaction->commit(); !s) {
        return R::failure(s.error());
    }
    // The task stands without its history record; a failed record is only a diagnostic.
    if (Status s = insertLogRecord(folder, *id, task); !s) {
        logLine("insertLogRecord:" + s.error());
    }
    return id;
}

Result<std::vector<TaskRow>> loadTasks(const ProgramFolder& folder) {
    using R = Result<std::vector<TaskRow>>;
    auto rows = getDatabFromSQL(folder, std::string(kTaskColumns) + " ORDER BY id", {}, TASK_DB);
    if (!rows) {
        return R::failure(rows.error());
    }
    std::vector<TaskRow> tasks;
    tasks.reserve(rows->size());
    for (const SqlRow& row : *rows) {
        tasks.push_back(taskFromRow(row));
    }
    return tasks;
}

Result<TaskRow> loadTask(const ProgramFolder& folder, std::int64_t task_id) {
    auto rows = getDatabFromSQL(folder, std::string(kTaskColumns) + " WHERE id = ?", {task_id}, TASK_DB);
    if (!rows) {
        return Result<TaskRow>::failure(rows.error());
    }
    if (rows->empty()) {
        return Result<TaskRow>::failure("没有这个任务");
    }
    return taskFromRow(rows->front());
}

Result<std::vector<ChapterRow>> loadChapters(const ProgramFolder& folder, std::int64_t task_id) {
    using R = Result<std::vector<ChapterRow>>;
    auto rows = getDatabFromSQL(folder,
                                "SELECT id, task_id, serial, name, url, complete, filename FROM ChaptersList "
                                "WHERE task_id = ? ORDER BY serial, id",
                                {task_id}, TASK_DB);
    if (!rows) {
        return R::failure(rows.error());
    }
    std::vector<ChapterRow> chapters;
    chapters.reserve(rows->size());
    for (const SqlRow& row : *rows) {
        chapters.push_back(ChapterRow{sqlInt(row[0]), sqlInt(row[1]), sqlInt(row[2]), sqlText(row[3]),
                                      sqlText(row[4]), static_cast<int>(sqlInt(row[5])), sqlText(row[6])});
    }
    return chapters;
}

Result<std::map<std::int64_t, TaskCounts>> loadTaskCounts(const ProgramFolder& folder) {
    using R = Result<std::map<std::int64_t, TaskCounts>>;
    auto rows = getDatabFromSQL(
        folder, "SELECT task_id, COUNT(*), TOTAL(complete = 1) FROM ChaptersList GROUP BY task_id", {},
        TASK_DB);
    if (!rows) {
        return R::failure(rows.error());
    }
    std::map<std::int64_t, TaskCounts> counts;
    for (const SqlRow& row : *rows) {
        counts[sqlInt(row[0])] = TaskCounts{sqlInt(row[1]), sqlInt(row[2])};
    }
    return counts;
}

Result<TaskCounts> loadTaskCount(const ProgramFolder& folder, std::int64_t task_id) {
    auto rows =
        getDatabFromSQL(folder, "SELECT COUNT(*), TOTAL(complete = 1) FROM ChaptersList WHERE task_id = ?",
                        {task_id}, TASK_DB);
    if (!rows) {
        return Result<TaskCounts>::failure(rows.error());
    }
    return TaskCounts{sqlInt(rows->front()[0]), sqlInt(rows->front()[1])};
}

Status markChaptersComplete(const ProgramFolder& folder, const std::vector<std::int64_t>& chapterIds,
                            int complete) {
    return inTransaction(folder.database(TASK_DB), [&](Connection& connection) {
        if (Status s = ensureChapterMarkColumns(connection); !s) {
            return s;
        }
        auto update = connection.prepare(
            "UPDATE ChaptersList SET complete = ?, fileSize = NULL, fileHash = NULL, markSeq = NULL WHERE id "
            "= ?");
        if (!update) {
            return Status::failure(update.error());
        }
        for (std::int64_t id : chapterIds) {
            if (Status s = update->execute({static_cast<std::int64_t>(complete), id}); !s) {
                return s;
            }
        }
        return success();
    });
}

Status rewriteTaskChapters(const ProgramFolder& folder, std::int64_t task_id,
                           const std::vector<ChapterRow>& chapters) {
    return removeTaskChapterRows(folder, task_id, {}, chapters);
}

Status removeTaskChapterRows(const ProgramFolder& folder, std::int64_t task_id,
                             const std::vector<std::int64_t>& removed,
                             const std::vector<ChapterRow>& chapters) {
    Status written = inTransaction(folder.database(TASK_DB), [&](Connection& connection) {
        for (std::int64_t id : removed) {
            if (Status s =
                    connection.exec("DELETE FROM ChaptersList WHERE id = ? AND task_id = ?", {id, task_id});
                !s) {
                return s;
            }
            if (connection.changes() != 1) {
                return Status::failure("ChaptersList: no chapter " + std::to_string(id) + " in task " +
                                       std::to_string(task_id));
            }
        }
        auto insert = connection.prepare(
            "INSERT INTO ChaptersList (task_id, serial, name, url, complete, filename) VALUES (?, ?, ?, ?, "
            "?, ?)");
        auto update = connection.prepare(
            "UPDATE ChaptersList SET serial = ?, name = ?, url = ?, complete = ?, filename = ? "
            "WHERE id = ? AND task_id = ?");
        if (!insert || !update) {
            return Status::failure(!insert ? insert.error() : update.error());
        }
        for (const ChapterRow& c : chapters) {
            const std::int64_t complete = c.complete;
            Status s = c.id == 0
                           ? insert->execute({task_id, c.serial, c.name, c.url, complete, c.filename})
                           : update->execute({c.serial, c.name, c.url, complete, c.filename, c.id, task_id});
            if (!s) {
                return s;
            }
            if (c.id != 0 && connection.changes() != 1) {
                return Status::failure("ChaptersList: no chapter " + std::to_string(c.id) + " in task " +
                                       std::to_string(task_id));
            }
        }
        // The renames that brought the files to these rows' names are done with the rows themselves.
        if (Status s = connection.exec(DDL_RENAME_JOURNAL); !s) {
            return s;
        }
        if (Status s = connection.exec("DELETE FROM RenameJournal WHERE task_id = ?", {task_id}); !s) {
            return s;
        }
        return connection.exec("UPDATE CaptureTask SET chapter = ? WHERE id = ?",
                               {static_cast<std::int64_t>(chapters.size()), task_id});
    });
    if (!written) {
        return written;
    }
    // The history shows downloaded of chapters: it follows the grown book.
    if (Status s = execOn(folder, SYSTEM_DB, "UPDATE log SET chapter = ? WHERE task_id = ?",
                          {static_cast<std::int64_t>(chapters.size()), task_id});
        !s) {
        logLine("removeTaskChapterRows: " + s.error());
    }
    return success();
}

Status resetTaskChapters(const ProgramFolder& folder, std::int64_t task_id) {
    return execOn(folder, TASK_DB, "UPDATE ChaptersList SET complete = 0 WHERE task_id = ?", {task_id});
}

Status deleteTaskRows(const ProgramFolder& folder, std::int64_t task_id) {
    return inTransaction(folder.database(TASK_DB), [&](Connection& connection) {
        for (std::string_view sql :
             {"DELETE FROM CaptureTask WHERE id = ?", "DELETE FROM CaptureSetup WHERE task_id = ?",
              "DELETE FROM ChaptersList WHERE task_id = ?"}) {
            if (Status s = connection.exec(sql, {task_id}); !s) {
                return s;
            }
        }
        if (Status s = connection.exec(DDL_CHAPTER_REFUSAL); !s) {
            return s;
        }
        if (Status s = connection.exec("DELETE FROM ChapterRefusal WHERE task_id = ?", {task_id}); !s) {
            return s;
        }
        // Renames of a task that is gone undo nothing worth having: a later task with its id must not
        // find them.
        if (Status s = connection.exec(DDL_RENAME_JOURNAL); !s) {
            return s;
        }
        if (Status s = connection.exec("DELETE FROM RenameJournal WHERE task_id = ?", {task_id}); !s) {
            return s;
        }
        return deleteBookInfo(connection, task_id);
    });
}

Status updateTaskOutput(const ProgramFolder& folder, std::int64_t task_id, const std::string& save,
                        int saveModel, const std::string& code) {
    return execOn(folder, TASK_DB, "UPDATE CaptureTask SET save = ?, saveModel = ?, code = ? WHERE id = ?",
                  {save, static_cast<std::int64_t>(saveModel), code, task_id});
}

Status updateTaskCapture(const ProgramFolder& folder, std::int64_t task_id, std::int64_t capture) {
    return execOn(folder, TASK_DB, "UPDATE CaptureTask SET capture = ? WHERE id = ?", {capture, task_id});
}

Status updateTaskFilename(const ProgramFolder& folder, std::int64_t task_id, const std::string& filename) {
    return execOn(folder, TASK_DB, "UPDATE CaptureTask SET filename = ? WHERE id = ?", {filename, task_id});
}

Status updateLogCapture(const ProgramFolder& folder, std::int64_t task_id, std::int64_t capture) {
    return execOn(folder, SYSTEM_DB, "UPDATE log SET capture = ? WHERE task_id = ?", {capture, task_id});
}

}  // namespace tomewick

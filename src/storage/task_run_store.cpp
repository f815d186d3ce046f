#include "storage/task_run_store.h"

#include "storage/db_operations.h"

namespace tomewick {

Status saveTaskRun(const ProgramFolder& folder, const TaskRunRecord& record) {
    if (!setDatabFromSQL(folder, DDL_TASK_RUN, {}, TASK_DB) ||
        !setDatabFromSQL(folder, "INSERT OR REPLACE INTO TaskRun (task_id, updated, error) VALUES (?, ?, ?)",
                         {record.taskId, record.updated, record.error}, TASK_DB)) {
        return Status::failure("TaskRun: the record cannot be written");
    }
    return success();
}

Result<std::map<std::int64_t, TaskRunRecord>> loadTaskRuns(const ProgramFolder& folder) {
    using R = Result<std::map<std::int64_t, TaskRunRecord>>;
    if (!setDatabFromSQL(folder, DDL_TASK_RUN, {}, TASK_DB)) {
        return R::failure("TaskRun: the table cannot be created");
    }
    auto rows = getDatabFromSQL(folder, "SELECT task_id, updated, error FROM TaskRun", {}, TASK_DB);
    if (!rows) {
        return R::failure(rows.error());
    }
    std::map<std::int64_t, TaskRunRecord> records;
    for (const SqlRow& row : *rows) {
        TaskRunRecord r;
        r.taskId = sqlInt(row[0]);
        r.updated = sqlText(row[1]);
        r.error = sqlText(row[2]);
        records[r.taskId] = std::move(r);
    }
    return records;
}

}  // namespace tomewick

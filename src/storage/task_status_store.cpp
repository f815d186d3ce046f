#include "storage/task_status_store.h"

#include "storage/database.h"
#include "storage/db_operations.h"
#include "storage/table_layouts.h"

namespace tomewick {

namespace {

TaskStatus statusOf(const SqlValue& value) {
    return sqlInt(value) == static_cast<std::int64_t>(TaskStatus::Finished) ? TaskStatus::Finished
                                                                            : TaskStatus::Ongoing;
}

Result<Connection> openTaskDb(const ProgramFolder& folder) {
    auto connection = Connection::open(folder.database(TASK_DB));
    if (!connection) {
        return connection;
    }
    if (Status s = ensureTaskStatusColumn(*connection); !s) {
        return Result<Connection>::failure(s.error());
    }
    return connection;
}

}  // namespace

std::string_view taskStatusText(TaskStatus status) {
    return status == TaskStatus::Finished ? "已完结" : "连载中";
}

std::optional<TaskStatus> parseTaskStatus(std::string_view text) {
    if (text == "ongoing" || text == "连载" || text == "连载中") {
        return TaskStatus::Ongoing;
    }
    if (text == "finished" || text == "完结" || text == "已完结") {
        return TaskStatus::Finished;
    }
    return std::nullopt;
}

Status ensureTaskStatusColumn(Connection& connection) {
    if (Status s = connection.exec(DDL_CAPTURE_TASK); !s) {
        return s;
    }
    auto columns = connection.query("PRAGMA table_info(CaptureTask)");
    if (!columns) {
        return Status::failure(columns.error());
    }
    for (const SqlRow& column : *columns) {
        if (column.size() > 1 && sqlText(column[1]) == "status") {
            return success();
        }
    }
    Status s = connection.exec(DDL_CAPTURE_TASK_STATUS);
    if (!s) {
        // Another process may have added it between the look and the change.
        auto again = connection.query("SELECT status FROM CaptureTask LIMIT 0");
        return again ? success() : s;
    }
    return s;
}

Result<std::map<std::int64_t, TaskStatus>> loadTaskStatuses(const ProgramFolder& folder) {
    using R = Result<std::map<std::int64_t, TaskStatus>>;
    auto connection = openTaskDb(folder);
    if (!connection) {
        return R::failure(connection.error());
    }
    auto rows = connection->query("SELECT id, status FROM CaptureTask");
    if (!rows) {
        return R::failure(rows.error());
    }
    std::map<std::int64_t, TaskStatus> out;
    for (const SqlRow& row : *rows) {
        out[sqlInt(row[0])] = statusOf(row[1]);
    }
    return out;
}

Result<TaskStatus> loadTaskStatus(const ProgramFolder& folder, std::int64_t task_id) {
    auto connection = openTaskDb(folder);
    if (!connection) {
        return Result<TaskStatus>::failure(connection.error());
    }
    auto rows = connection->query("SELECT status FROM CaptureTask WHERE id = ?", {task_id});
    if (!rows) {
        return Result<TaskStatus>::failure(rows.error());
    }
    if (rows->empty()) {
        return Result<TaskStatus>::failure("没有这个任务");
    }
    return statusOf(rows->front()[0]);
}

Status setTaskStatus(const ProgramFolder& folder, std::int64_t task_id, TaskStatus status) {
    auto connection = openTaskDb(folder);
    if (!connection) {
        return Status::failure(connection.error());
    }
    if (Status s = connection->exec("UPDATE CaptureTask SET status = ? WHERE id = ?",
                                    {static_cast<std::int64_t>(status), task_id});
        !s) {
        return s;
    }
    if (connection->changes() == 0) {
        return Status::failure("没有这个任务");
    }
    return success();
}

}  // namespace tomewick

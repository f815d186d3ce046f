#include "storage/log_store.h"

#include <algorithm>

#include "storage/database.h"
#include "storage/db_operations.h"

namespace tomewick {

namespace {

LogRecord recordFromRow(const SqlRow& row) {
    LogRecord r;
    r.id = sqlInt(row[0]);
    r.task_id = sqlInt(row[1]);
    r.url = sqlText(row[2]);
    r.name = sqlText(row[3]);
    r.time = sqlText(row[4]);
    r.savepath = sqlText(row[5]);
    r.chapter = sqlInt(row[6]);
    r.capture = sqlInt(row[7]);
    return r;
}

}  // namespace

Result<std::vector<LogRecord>> loadLogRecords(const ProgramFolder& folder) {
    using R = Result<std::vector<LogRecord>>;
    createLogTable(folder);
    auto rows = getDatabFromSQL(
        folder, "SELECT id, task_id, url, name, time, savepath, chapter, capture FROM log ORDER BY id");
    if (!rows) {
        return R::failure(rows.error());
    }
    std::vector<LogRecord> records;
    records.reserve(rows->size());
    for (const SqlRow& row : *rows) {
        records.push_back(recordFromRow(row));
    }
    return records;
}

Result<std::vector<LogRecord>> loadLogRecords(const ProgramFolder& folder,
                                              const std::vector<std::int64_t>& ids) {
    auto all = loadLogRecords(folder);
    if (!all) {
        return all;
    }
    std::vector<LogRecord> chosen;
    for (LogRecord& r : *all) {
        if (std::find(ids.begin(), ids.end(), r.id) != ids.end()) {
            chosen.push_back(std::move(r));
        }
    }
    return chosen;
}

Result<std::int64_t> deleteLogRecords(const ProgramFolder& folder, const std::vector<std::int64_t>& ids) {
    using R = Result<std::int64_t>;
    std::int64_t deleted = 0;
    Status s = inTransaction(folder.database(SYSTEM_DB), [&](Connection& connection) -> Status {
        auto remove = connection.prepare("DELETE FROM log WHERE id = ?");
        if (!remove) {
            return Status::failure(remove.error());
        }
        for (std::int64_t id : ids) {
            if (Status d = remove->execute({id}); !d) {
                return d;
            }
            deleted += connection.changes();
        }
        return success();
    });
    if (!s) {
        return R::failure(s.error());
    }
    return deleted;
}

Result<std::int64_t> clearLogRecords(const ProgramFolder& folder) {
    using R = Result<std::int64_t>;
    std::int64_t deleted = 0;
    Status s = inTransaction(folder.database(SYSTEM_DB), [&](Connection& connection) -> Status {
        Status d = connection.exec("DELETE FROM log");
        deleted = connection.changes();
        return d;
    });
    if (!s) {
        return R::failure(s.error());
    }
    return deleted;
}

}  // namespace tomewick

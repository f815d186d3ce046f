#include "storage/rename_journal.h"

#include "storage/database.h"
#include "storage/db_operations.h"

namespace tomewick {

Status writeRenameJournal(const ProgramFolder& folder, std::int64_t task_id,
                          const std::vector<PlannedRename>& renames) {
    return inTransaction(folder.database(TASK_DB), [&](Connection& connection) -> Status {
        if (Status s = connection.exec(DDL_RENAME_JOURNAL); !s) {
            return s;
        }
        if (Status s = connection.exec("DELETE FROM RenameJournal WHERE task_id = ?", {task_id}); !s) {
            return s;
        }
        auto insert = connection.prepare(
            "INSERT INTO RenameJournal (task_id, step, source, target) VALUES (?, ?, ?, ?)");
        if (!insert) {
            return Status::failure(insert.error());
        }
        std::int64_t step = 0;
        for (const PlannedRename& r : renames) {
            if (Status s = insert->execute({task_id, step++, r.from, r.to}); !s) {
                return s;
            }
        }
        return success();
    });
}

Result<std::vector<PlannedRename>> loadRenameJournal(const ProgramFolder& folder, std::int64_t task_id) {
    using R = Result<std::vector<PlannedRename>>;
    if (!setDatabFromSQL(folder, DDL_RENAME_JOURNAL, {}, TASK_DB)) {
        return R::failure("RenameJournal: the table cannot be created");
    }
    auto rows =
        getDatabFromSQL(folder, "SELECT source, target FROM RenameJournal WHERE task_id = ? ORDER BY step",
                        {task_id}, TASK_DB);
    if (!rows) {
        return R::failure(rows.error());
    }
    std::vector<PlannedRename> renames;
    renames.reserve(rows->size());
    for (const SqlRow& row : *rows) {
        renames.push_back({sqlText(row[0]), sqlText(row[1])});
    }
    return renames;
}

Status clearRenameJournal(const ProgramFolder& folder, std::int64_t task_id) {
    return inTransaction(folder.database(TASK_DB), [&](Connection& connection) -> Status {
        if (Status s = connection.exec(DDL_RENAME_JOURNAL); !s) {
            return s;
        }
        return connection.exec("DELETE FROM RenameJournal WHERE task_id = ?", {task_id});
    });
}

}  // namespace tomewick

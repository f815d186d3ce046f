#include "storage/chapter_refusal_store.h"

#include "storage/database.h"
#include "storage/db_operations.h"

namespace tomewick {

Status storeChapterRefusals(const ProgramFolder& folder, std::int64_t task_id,
                            const std::vector<ChapterRefusalRecord>& records) {
    if (records.empty()) {
        return success();
    }
    return inTransaction(folder.database(TASK_DB), [&](Connection& connection) -> Status {
        if (Status s = connection.exec(DDL_CHAPTER_REFUSAL); !s) {
            return s;
        }
        auto insert = connection.prepare(
            "INSERT OR REPLACE INTO ChapterRefusal (task_id, chapter_id, fingerprint, kind, reason, kept, "
            "text) VALUES (?, ?, ?, ?, ?, ?, ?)");
        if (!insert) {
            return Status::failure(insert.error());
        }
        for (const ChapterRefusalRecord& r : records) {
            const SqlValue text = r.text ? SqlValue{*r.text} : SqlValue{};
            if (Status s = insert->execute({task_id, r.chapterId, r.fingerprint, std::int64_t{r.kind},
                                            r.reason, std::int64_t{r.kept ? 1 : 0}, text});
                !s) {
                return s;
            }
        }
        return success();
    });
}

Result<std::vector<ChapterRefusalRecord>> loadChapterRefusals(const ProgramFolder& folder,
                                                              std::int64_t task_id) {
    using R = Result<std::vector<ChapterRefusalRecord>>;
    if (!setDatabFromSQL(folder, DDL_CHAPTER_REFUSAL, {}, TASK_DB)) {
        return R::failure("ChapterRefusal: the table cannot be created");
    }
    // A replaced record gets a new rowid, so rowid order is the order of the last word on each.
    auto rows = getDatabFromSQL(folder,
                                "SELECT chapter_id, fingerprint, kind, reason, kept, text IS NOT NULL FROM "
                                "ChapterRefusal WHERE task_id = ? ORDER BY rowid",
                                {task_id}, TASK_DB);
    if (!rows) {
        return R::failure(rows.error());
    }
    std::vector<ChapterRefusalRecord> records;
    records.reserve(rows->size());
    for (const SqlRow& row : *rows) {
        ChapterRefusalRecord r;
        r.chapterId = sqlInt(row[0]);
        r.fingerprint = sqlText(row[1]);
        r.kind = static_cast<int>(sqlInt(row[2]));
        r.reason = sqlText(row[3]);
        r.kept = sqlInt(row[4]) != 0;
        // Only whether a text is there: a text is read when its chapter is kept.
        if (sqlInt(row[5]) != 0) {
            r.text = std::string();
        }
        records.push_back(std::move(r));
    }
    return records;
}

Result<std::optional<std::string>> loadRefusedText(const ProgramFolder& folder, std::int64_t task_id,
                                                   std::int64_t chapter_id, const std::string& fingerprint) {
    using R = Result<std::optional<std::string>>;
    if (!setDatabFromSQL(folder, DDL_CHAPTER_REFUSAL, {}, TASK_DB)) {
        return R::failure("ChapterRefusal: the table cannot be created");
    }
    auto rows = getDatabFromSQL(
        folder, "SELECT text FROM ChapterRefusal WHERE task_id = ? AND chapter_id = ? AND fingerprint = ?",
        {task_id, chapter_id, fingerprint}, TASK_DB);
    if (!rows) {
        return R::failure(rows.error());
    }
    if (rows->empty() || std::holds_alternative<std::monostate>(rows->front()[0])) {
        return std::optional<std::string>();
    }
    return std::optional<std::string>(sqlText(rows->front()[0]));
}

}  // namespace tomewick

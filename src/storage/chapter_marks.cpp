#include "storage/chapter_marks.h"

#include <set>

#include "storage/db_operations.h"

namespace tomewick {

namespace {

constexpr std::string_view kMarkColumns[] = {"fileSize", "fileHash", "markSeq"};

SqlValue optionalValue(const std::optional<std::int64_t>& value) {
    return value ? SqlValue(*value) : SqlValue();
}

std::optional<std::int64_t> optionalInt(const SqlValue& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        return std::nullopt;
    }
    return sqlInt(value);
}

}  // namespace

Status ensureChapterMarkColumns(Connection& connection) {
    auto columns = connection.query("PRAGMA table_info(ChaptersList)");
    if (!columns) {
        return Status::failure(columns.error());
    }
    if (columns->empty()) {
        return success();  // no table yet: its creation brings the columns
    }
    std::set<std::string> present;
    for (const SqlRow& row : *columns) {
        present.insert(sqlText(row[1]));
    }
    for (std::string_view name : kMarkColumns) {
        if (!present.contains(std::string(name))) {
            if (Status s =
                    connection.exec("ALTER TABLE ChaptersList ADD COLUMN " + std::string(name) + " Integer");
                !s) {
                return s;
            }
        }
    }
    // Partial: only the marks' own queries use it; every other query of a task keeps ChaptersList_task.
    return connection.exec(
        "CREATE INDEX IF NOT EXISTS ChaptersList_marks ON ChaptersList (task_id, markSeq) "
        "WHERE markSeq IS NOT NULL");
}

Status recordChapterMarks(const ProgramFolder& folder, std::int64_t task_id,
                          const std::vector<ChapterMark>& marks, int busyTimeoutMs) {
    return inTransaction(
        folder.database(TASK_DB),
        [&](Connection& connection) {
            if (Status s = ensureChapterMarkColumns(connection); !s) {
                return s;
            }
            auto latest = connection.query(
                "SELECT COALESCE(MAX(markSeq), 0) + 1 FROM ChaptersList WHERE task_id = ? AND markSeq IS NOT "
                "NULL",
                {task_id});
            if (!latest) {
                return Status::failure(latest.error());
            }
            const std::int64_t seq = sqlInt(latest->front()[0], 1);
            auto update = connection.prepare(
                "UPDATE ChaptersList SET complete = ?, fileSize = ?, fileHash = ?, markSeq = ? "
                "WHERE id = ? AND task_id = ?");
            if (!update) {
                return Status::failure(update.error());
            }
            for (const ChapterMark& m : marks) {
                Status s =
                    m.complete
                        ? update->execute(
                              {std::int64_t{1}, optionalValue(m.fileSize),
                               m.fileHash ? SqlValue(static_cast<std::int64_t>(*m.fileHash)) : SqlValue(),
                               seq, m.id, task_id})
                        : update->execute(
                              {std::int64_t{0}, SqlValue(), SqlValue(), SqlValue(), m.id, task_id});
                if (!s) {
                    return s;
                }
            }
            return success();
        },
        busyTimeoutMs);
}

Result<std::vector<RecordedMark>> loadRecentMarks(const ProgramFolder& folder, std::int64_t task_id,
                                                  int flushes, int atLeast) {
    using R = Result<std::vector<RecordedMark>>;
    auto connection = Connection::open(folder.database(TASK_DB));
    if (!connection) {
        return R::failure(connection.error());
    }
    if (Status s = ensureChapterMarkColumns(*connection); !s) {
        return R::failure(s.error());
    }
    constexpr std::string_view kMarked =
        "task_id = ?1 AND markSeq IS NOT NULL AND complete = 1 AND fileSize IS NOT NULL";
    const std::string marked(kMarked);
    auto rows = connection->query(
        "SELECT id, filename, fileSize, fileHash FROM ChaptersList WHERE " + marked +
            " AND (markSeq >= (SELECT MIN(markSeq) FROM (SELECT DISTINCT markSeq FROM ChaptersList WHERE " +
            marked + " ORDER BY markSeq DESC LIMIT ?2)) OR id IN (SELECT id FROM ChaptersList WHERE " +
            marked + " ORDER BY markSeq DESC, id DESC LIMIT ?3)) ORDER BY markSeq DESC, id DESC",
        {task_id, std::int64_t{flushes}, std::int64_t{atLeast}});
    if (!rows) {
        return R::failure(rows.error());
    }
    std::vector<RecordedMark> marks;
    marks.reserve(rows->size());
    for (const SqlRow& row : *rows) {
        RecordedMark m;
        m.id = sqlInt(row[0]);
        m.filename = sqlText(row[1]);
        m.fileSize = optionalInt(row[2]);
        if (auto hash = optionalInt(row[3])) {
            m.fileHash = static_cast<std::uint64_t>(*hash);
        }
        marks.push_back(std::move(m));
    }
    return marks;
}

}  // namespace tomewick

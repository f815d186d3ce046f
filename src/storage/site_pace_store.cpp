#include "storage/site_pace_store.h"

#include <algorithm>

#include "engine/ascii.h"
#include "storage/database.h"
#include "storage/db_operations.h"

namespace tomewick {

namespace {

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        if (line.empty() || line.find_first_of("\r\n") != std::string::npos) {
            continue;
        }
        if (!out.empty()) {
            out += '\n';
        }
        out += line;
    }
    return out;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            out.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

SitePaceRecord recordFromRow(const SqlRow& row) {
    SitePaceRecord r;
    r.host = sqlText(row[0]);
    r.port = static_cast<int>(sqlInt(row[1]));
    r.threads = static_cast<int>(sqlInt(row[2]));
    r.delayMs = sqlInt(row[3]);
    r.signatures = splitLines(sqlText(row[4]));
    r.updated = sqlText(row[5]);
    return r;
}

constexpr std::string_view kColumns =
    "SELECT host, port, threads, delay_ms, signatures, updated FROM HostPace";

// The per-domain table of older versions.
constexpr std::string_view kOldTable = "SitePace";

Result<bool> oldTableThere(Connection& connection) {
    auto rows = connection.query("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
                                 {std::string(kOldTable)});
    if (!rows) {
        return Result<bool>::failure(rows.error());
    }
    return !rows->empty() && sqlInt(rows->front()[0]) > 0;
}

Status moveOldRows(const ProgramFolder& folder) {
    return inTransaction(folder.database(SYSTEM_DB), [](Connection& connection) -> Status {
        auto there = oldTableThere(connection);  // again: another process may have moved them meanwhile
        if (!there) {
            return Status::failure(there.error());
        }
        if (!*there) {
            return success();
        }
        if (Status s = connection.exec(DDL_HOST_PACE); !s) {
            return s;
        }
        if (Status s = connection.exec(
                "INSERT OR IGNORE INTO HostPace (host, port, threads, delay_ms, signatures, updated) "
                "SELECT lower(domain), p.port, CASE WHEN delay_ms > 0 THEN threads ELSE 0 END, delay_ms, "
                "signatures, updated FROM SitePace, (SELECT 80 AS port UNION ALL SELECT 443) AS p "
                "WHERE domain <> ''");
            !s) {
            return s;
        }
        return connection.exec("DROP TABLE SitePace");
    });
}

}  // namespace

bool createSitePaceTable(const ProgramFolder& folder) {
    auto connection = Connection::open(folder.database(SYSTEM_DB));
    if (!connection || !connection->exec(DDL_HOST_PACE)) {
        return false;
    }
    auto there = oldTableThere(*connection);
    if (!there) {
        return false;
    }
    return !*there || moveOldRows(folder).ok();
}

Result<std::optional<SitePaceRecord>> loadSitePace(const ProgramFolder& folder, std::string_view host,
                                                   int port) {
    using R = Result<std::optional<SitePaceRecord>>;
    if (!createSitePaceTable(folder)) {
        return R::failure("HostPace: the table cannot be created");
    }
    auto rows = getDatabFromSQL(folder, std::string(kColumns) + " WHERE host = ? AND port = ?",
                                {lowerAscii(host), static_cast<std::int64_t>(port)});
    if (!rows) {
        return R::failure(rows.error());
    }
    if (rows->empty()) {
        return std::optional<SitePaceRecord>();
    }
    return std::optional<SitePaceRecord>(recordFromRow(rows->front()));
}

Result<std::vector<SitePaceRecord>> loadSitePaces(const ProgramFolder& folder) {
    using R = Result<std::vector<SitePaceRecord>>;
    if (!createSitePaceTable(folder)) {
        return R::failure("HostPace: the table cannot be created");
    }
    auto rows = getDatabFromSQL(folder, std::string(kColumns) + " ORDER BY host, port");
    if (!rows) {
        return R::failure(rows.error());
    }
    std::vector<SitePaceRecord> records;
    for (const SqlRow& row : *rows) {
        records.push_back(recordFromRow(row));
    }
    return records;
}

Status saveSitePace(const ProgramFolder& folder, const SitePaceRecord& record) {
    if (record.host.empty()) {
        return Status::failure("HostPace: no host");
    }
    if (!createSitePaceTable(folder)) {
        return Status::failure("HostPace: the table cannot be created");
    }
    return inTransaction(folder.database(SYSTEM_DB), [&](Connection& connection) -> Status {
        return connection.exec(
            "INSERT INTO HostPace (host, port, threads, delay_ms, signatures, updated) VALUES (?, ?, ?, ?, "
            "?, ?) "
            "ON CONFLICT(host, port) DO UPDATE SET threads = excluded.threads, delay_ms = excluded.delay_ms, "
            "signatures = excluded.signatures, updated = excluded.updated",
            {lowerAscii(record.host), static_cast<std::int64_t>(record.port),
             static_cast<std::int64_t>(record.threads), record.delayMs, joinLines(record.signatures),
             record.updated});
    });
}

Result<bool> forgetSitePace(const ProgramFolder& folder, std::string_view host, int port) {
    using R = Result<bool>;
    if (!createSitePaceTable(folder)) {
        return R::failure("HostPace: the table cannot be created");
    }
    bool forgot = false;
    const SqlParams key{lowerAscii(host), static_cast<std::int64_t>(port)};
    Status s = inTransaction(folder.database(SYSTEM_DB), [&](Connection& connection) -> Status {
        if (Status e = connection.exec(
                "UPDATE HostPace SET threads = 0, delay_ms = 0 WHERE host = ? AND port = ? AND "
                "(threads <> 0 OR delay_ms <> 0)",
                key);
            !e) {
            return e;
        }
        forgot = connection.changes() > 0;
        // Nothing else was kept for it: the row goes.
        return connection.exec(
            "DELETE FROM HostPace WHERE host = ? AND port = ? AND threads = 0 AND delay_ms = 0 AND "
            "coalesce(signatures, '') = ''",
            key);
    });
    if (!s) {
        return R::failure(s.error());
    }
    return forgot;
}

}  // namespace tomewick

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
    r.domain = sqlText(row[0]);
    r.threads = static_cast<int>(sqlInt(row[1]));
    r.delayMs = sqlInt(row[2]);
    r.signatures = splitLines(sqlText(row[3]));
    r.updated = sqlText(row[4]);
    return r;
}

constexpr std::string_view kColumns = "SELECT domain, threads, delay_ms, signatures, updated FROM SitePace";

}  // namespace

bool createSitePaceTable(const ProgramFolder& folder) {
    return setDatabFromSQL(folder, DDL_SITE_PACE);
}

Result<std::optional<SitePaceRecord>> loadSitePace(const ProgramFolder& folder, std::string_view domain) {
    using R = Result<std::optional<SitePaceRecord>>;
    if (!createSitePaceTable(folder)) {
        return R::failure("SitePace: the table cannot be created");
    }
    auto rows = getDatabFromSQL(folder, std::string(kColumns) + " WHERE domain = ?", {lowerAscii(domain)});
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
        return R::failure("SitePace: the table cannot be created");
    }
    auto rows = getDatabFromSQL(folder, std::string(kColumns) + " ORDER BY domain");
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
    if (record.domain.empty()) {
        return Status::failure("SitePace: no domain");
    }
    return inTransaction(folder.database(SYSTEM_DB), [&](Connection& connection) -> Status {
        if (Status s = connection.exec(DDL_SITE_PACE); !s) {
            return s;
        }
        return connection.exec(
            "INSERT INTO SitePace (domain, threads, delay_ms, signatures, updated) VALUES (?, ?, ?, ?, ?) "
            "ON CONFLICT(domain) DO UPDATE SET threads = excluded.threads, delay_ms = excluded.delay_ms, "
            "signatures = excluded.signatures, updated = excluded.updated",
            {lowerAscii(record.domain), static_cast<std::int64_t>(record.threads), record.delayMs,
             joinLines(record.signatures), record.updated});
    });
}

}  // namespace tomewick

#include "storage/db_operations.h"

#include <algorithm>
#include <optional>

#include "engine/log.h"
#include "storage/chapter_marks.h"
#include "storage/table_layouts.h"
#include "storage/task_status_store.h"

namespace tomewick {

std::string escapeLike(std::string_view text) {
    std::string pattern;
    pattern.reserve(text.size());
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern;
}

namespace {

Result<Connection> openDb(const ProgramFolder& folder, std::string_view db) {
    return Connection::open(folder.database(db));
}

bool createTables(const ProgramFolder& folder, std::string_view db,
                  std::initializer_list<std::string_view> ddl) {
    Result<Connection> connection = openDb(folder, db);
    if (!connection) {
        return false;
    }
    bool ok = true;
    for (std::string_view statement : ddl) {
        ok = connection->exec(statement).ok() && ok;
    }
    return ok;
}

// The text followed by LIKE's "any rest".
std::string likePrefix(std::string_view text) {
    return escapeLike(text) + '%';
}

}  // namespace

bool isKnownTable(std::string_view table) {
    return std::find(STRS_TABLE_NAMES.begin(), STRS_TABLE_NAMES.end(), table) != STRS_TABLE_NAMES.end();
}

Result<std::vector<SqlRow>> getDatabFromSQL(const ProgramFolder& folder, std::string_view statement,
                                            const SqlParams& params, std::string_view db) {
    Result<Connection> connection = openDb(folder, db);
    if (!connection) {
        return Result<std::vector<SqlRow>>::failure(connection.error());
    }
    return connection->query(statement, params);
}

bool setDatabFromSQL(const ProgramFolder& folder, std::string_view statement, const SqlParams& params,
                     std::string_view db) {
    Result<Connection> connection = openDb(folder, db);
    return connection && connection->exec(statement, params).ok();
}

Result<std::int64_t> insertDatabRow(const ProgramFolder& folder, std::string_view statement,
                                    const SqlParams& params, std::string_view db) {
    Result<Connection> connection = openDb(folder, db);
    if (!connection) {
        return Result<std::int64_t>::failure(connection.error());
    }
    if (Status s = connection->exec(statement, params); !s) {
        return Result<std::int64_t>::failure(s.error());
    }
    if (connection->changes() == 0) {
        return Result<std::int64_t>::failure("no row inserted");
    }
    return connection->lastInsertId();
}

std::int64_t getDataTableLastId(const ProgramFolder& folder, std::string_view table, std::string_view db) {
    if (!isKnownTable(table)) {
        logLine("getDataTableLastId: unknown table " + std::string(table));
        return 0;
    }
    auto rows = getDatabFromSQL(folder, "SELECT MAX(id) FROM \"" + std::string(table) + "\"", {}, db);
    if (!rows || rows->empty() || rows->front().empty()) {
        return 0;
    }
    return sqlInt(rows->front().front(), 0);
}

std::string getDatabSetup(const ProgramFolder& folder, std::string_view name, Connection* connection,
                          std::string_view defaultValue) {
    Result<Connection> own = Result<Connection>::failure("not opened");
    if (connection == nullptr) {
        own = openDb(folder, SYSTEM_DB);
        if (!own) {
            logLine("getDatabSetup:" + own.error());
            return std::string(defaultValue);
        }
        connection = &*own;
    }
    auto rows =
        connection->query("SELECT value FROM setup WHERE name = ? ORDER BY id LIMIT 1", {std::string(name)});
    if (!rows) {
        logLine("getDatabSetup:" + rows.error());
        return std::string(defaultValue);
    }
    if (rows->empty()) {
        return std::string(defaultValue);
    }
    return sqlText(rows->front().front());
}

bool updateDbSetup(const ProgramFolder& folder, std::string_view name, std::string_view value,
                   Connection* connection) {
    Result<Connection> own = Result<Connection>::failure("not opened");
    if (connection == nullptr) {
        own = openDb(folder, SYSTEM_DB);
        if (!own) {
            logLine("updateDbSetup:" + own.error());
            return false;
        }
        connection = &*own;
    }
    // Look-up and insert under one write lock, so two writers cannot both insert the key.
    std::optional<Transaction> transaction;
    if (!connection->inTransaction()) {
        auto started = Transaction::start(*connection);
        if (!started) {
            logLine("updateDbSetup:" + started.error());
            return false;
        }
        transaction.emplace(std::move(*started));
    }
    const std::string key(name);
    const std::string text(value);
    Status s = connection->exec("UPDATE setup SET value = ? WHERE name = ?", {text, key});
    if (s && connection->changes() == 0) {
        s = connection->exec("INSERT INTO setup (name, value) VALUES (?, ?)", {key, text});
    }
    if (s && transaction) {
        s = transaction->commit();
    }
    if (!s) {
        logLine("updateDbSetup:" + s.error());
        return false;
    }
    return true;
}

bool isExistWebsite(const ProgramFolder& folder, std::string_view domain) {
    auto rows = getDatabFromSQL(folder, "SELECT 1 FROM WebSites WHERE domain LIKE ? ESCAPE '\\' LIMIT 1",
                                {likePrefix(domain)});
    return rows && !rows->empty();
}

bool createSetupTable(const ProgramFolder& folder) {
    return createTables(folder, SYSTEM_DB, {DDL_SETUP});
}

bool createTaskTables(const ProgramFolder& folder) {
    const bool made =
        createTables(folder, TASK_DB,
                     {DDL_CHAPTERS_LIST, DDL_CHAPTERS_LIST_INDEX, DDL_CAPTURE_TASK, DDL_TASK_CAPTURE_SETUP});
    // An older task.db gains the columns added since.
    Result<Connection> connection = openDb(folder, TASK_DB);
    return made && connection && ensureTaskStatusColumn(*connection).ok() &&
           ensureChapterMarkColumns(*connection).ok();
}

bool createWebSiteTables(const ProgramFolder& folder) {
    return createTables(folder, SYSTEM_DB, {DDL_WEBSITES, DDL_SITE_CAPTURE_SETUP});
}

bool createLogTable(const ProgramFolder& folder) {
    return createTables(folder, SYSTEM_DB, {DDL_LOG});
}

}  // namespace tomewick

#pragma once

// A small RAII layer over the SQLite 3 C API. Every value goes in as a bound parameter.
// Connections wait up to a few seconds for a lock held by another connection or process.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tomewick {

using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;
using SqlParams = std::vector<SqlValue>;

// The value as an integer: integers as they are, reals truncated, text that holds a whole decimal
// integer (blanks around allowed) converted; anything else gives fallback.
std::int64_t sqlInt(const SqlValue& value, std::int64_t fallback = 0);
// The value as text: text as it is, numbers as decimal text, NULL as empty text.
std::string sqlText(const SqlValue& value);

inline constexpr int INT_DB_BUSY_TIMEOUT_MS = 5000;

// A prepared statement of one Connection; it must not outlive the connection.
class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1.
    Status bind(int index, const SqlValue& value);
    Status bindAll(const SqlParams& params);
    // Advances: true when a row is ready (read it with row()), false when done.
    Result<bool> step();
    SqlRow row() const;
    // Back to the start, bindings cleared, ready for the next set of parameters.
    void reset();

    // reset + bindAll + step to the end: for repeated inserts and updates.
    Status execute(const SqlParams& params);
    // reset + bindAll + every row.
    Result<std::vector<SqlRow>> queryAll(const SqlParams& params);

private:
    friend class Connection;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    std::string lastError() const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file for reading and writing, creating it empty when missing (its folder must exist).
    static Result<Connection> open(const std::filesystem::path& file);

    bool isOpen() const { return m_db != nullptr; }
    // How long a statement waits for another connection's lock before it fails.
    void setBusyTimeout(int ms);

    Result<Statement> prepare(std::string_view sql);
    // One statement; all result rows, columns in query order.
    Result<std::vector<SqlRow>> query(std::string_view sql, const SqlParams& params = {});
    // One statement run to its end.
    Status exec(std::string_view sql, const SqlParams& params = {});

    // BEGIN IMMEDIATE: takes the write lock at once so two writers queue instead of deadlocking.
    Status begin();
    Status commit();
    Status rollback();
    bool inTransaction() const;

    std::int64_t lastInsertId() const;
    // Rows changed by the last insert, update or delete.
    std::int64_t changes() const;

    sqlite3* handle() const { return m_db; }

private:
    explicit Connection(sqlite3* db) : m_db(db) {}
    sqlite3* m_db = nullptr;
};

// Rolls back on destruction unless commit() succeeded.
class Transaction {
public:
    static Result<Transaction> start(Connection& connection);
    ~Transaction();
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Status commit();

private:
    explicit Transaction(Connection* connection) : m_connection(connection) {}
    Connection* m_connection = nullptr;
};

// Opens the database file, runs `work` in one write transaction and commits; anything `work` fails
// on is rolled back and its reason returned.
Status inTransaction(const std::filesystem::path& file, const std::function<Status(Connection&)>& work);
// The same, waiting at most `busyTimeoutMs` for another connection's lock.
Status inTransaction(const std::filesystem::path& file, const std::function<Status(Connection&)>& work,
                     int busyTimeoutMs);

}  // namespace tomewick

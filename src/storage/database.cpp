#include "storage/database.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace tomewick {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string errorText(sqlite3* db, std::string_view what) {
    std::string reason(what);
    if (db != nullptr) {
        reason += ": ";
        reason += sqlite3_errmsg(db);
    }
    return reason;
}

}  // namespace

std::int64_t sqlInt(const SqlValue& value, std::int64_t fallback) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        // Out-of-range or NaN reals cannot be held; they give the fallback instead of undefined behaviour.
        if (std::isfinite(*d) && *d > -9.2e18 && *d < 9.2e18) {
            return static_cast<std::int64_t>(*d);
        }
        return fallback;
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        std::string_view text = trimmed(*s);
        if (!text.empty() && text.front() == '+') {
            text.remove_prefix(1);
        }
        std::int64_t result = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
        if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) {
            return result;
        }
    }
    return fallback;
}

std::string sqlText(const SqlValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *d);
        std::string text(buffer, ec == std::errc() ? end : buffer);
        // Like SQLite's own text of a real: a whole number keeps a ".0".
        if (std::isfinite(*d) && text.find_first_of(".eE") == std::string::npos) {
            text += ".0";
        }
        return text;
    }
    return {};
}

// ---- Statement

Statement::~Statement() {
    if (m_stmt != nullptr) {
        sqlite3_finalize(m_stmt);
    }
}

Statement::Statement(Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (m_stmt != nullptr) {
            sqlite3_finalize(m_stmt);
        }
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

std::string Statement::lastError() const {
    return m_db != nullptr ? sqlite3_errmsg(m_db) : "no statement";
}

Status Statement::bind(int index, const SqlValue& value) {
    if (m_stmt == nullptr) {
        return Status::failure("bind: no statement");
    }
    int rc = SQLITE_OK;
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        rc = sqlite3_bind_int64(m_stmt, index, *i);
    } else if (const auto* d = std::get_if<double>(&value)) {
        rc = sqlite3_bind_double(m_stmt, index, *d);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        rc = sqlite3_bind_text64(m_stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
        rc = sqlite3_bind_null(m_stmt, index);
    }
    if (rc != SQLITE_OK) {
        return Status::failure("bind " + std::to_string(index) + ": " + lastError());
    }
    return success();
}

Status Statement::bindAll(const SqlParams& params) {
    if (m_stmt == nullptr) {
        return Status::failure("bind: no statement");
    }
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    if (static_cast<std::size_t>(expected) != params.size()) {
        return Status::failure("statement takes " + std::to_string(expected) + " parameters, " +
                               std::to_string(params.size()) + " given");
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (Status s = bind(static_cast<int>(i) + 1, params[i]); !s) {
            return s;
        }
    }
    return success();
}

Result<bool> Statement::step() {
    if (m_stmt == nullptr) {
        return Result<bool>::failure("step: no statement");
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    return Result<bool>::failure(lastError());
}

SqlRow Statement::row() const {
    SqlRow row;
    if (m_stmt == nullptr) {
        return row;
    }
    const int count = sqlite3_column_count(m_stmt);
    row.reserve(count);
    for (int c = 0; c < count; ++c) {
        switch (sqlite3_column_type(m_stmt, c)) {
            case SQLITE_INTEGER:
                row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(m_stmt, c)));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(m_stmt, c));
                break;
            case SQLITE_NULL:
                row.emplace_back(std::monostate{});
                break;
            default: {  // text and blobs alike as bytes
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, c));
                const int size = sqlite3_column_bytes(m_stmt, c);
                row.emplace_back(bytes != nullptr ? std::string(bytes, size) : std::string());
                break;
            }
        }
    }
    return row;
}

void Statement::reset() {
    if (m_stmt != nullptr) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

Status Statement::execute(const SqlParams& params) {
    reset();
    if (Status s = bindAll(params); !s) {
        return s;
    }
    for (;;) {
        Result<bool> more = step();
        if (!more) {
            reset();
            return Status::failure(more.error());
        }
        if (!*more) {
            break;
        }
    }
    reset();
    return success();
}

Result<std::vector<SqlRow>> Statement::queryAll(const SqlParams& params) {
    using R = Result<std::vector<SqlRow>>;
    reset();
    if (Status s = bindAll(params); !s) {
        return R::failure(s.error());
    }
    std::vector<SqlRow> rows;
    for (;;) {
        Result<bool> more = step();
        if (!more) {
            reset();
            return R::failure(more.error());
        }
        if (!*more) {
            break;
        }
        rows.push_back(row());
    }
    reset();
    return rows;
}

// ---- Connection

Connection::~Connection() {
    if (m_db != nullptr) {
        sqlite3_close_v2(m_db);
    }
}

Connection::Connection(Connection&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        if (m_db != nullptr) {
            sqlite3_close_v2(m_db);
        }
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

Result<Connection> Connection::open(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Connection connection(db);  // closes db on every path below
    if (rc != SQLITE_OK) {
        return Result<Connection>::failure(errorText(db, "cannot open " + file.string()));
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, INT_DB_BUSY_TIMEOUT_MS);
    return connection;
}

void Connection::setBusyTimeout(int ms) {
    if (m_db != nullptr) {
        sqlite3_busy_timeout(m_db, ms);
    }
}

Result<Statement> Connection::prepare(std::string_view sql) {
    using R = Result<Statement>;
    if (m_db == nullptr) {
        return R::failure("no open database");
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    Statement statement(m_db, stmt);
    if (rc != SQLITE_OK) {
        return R::failure(sqlite3_errmsg(m_db));
    }
    if (stmt == nullptr) {
        return R::failure("empty statement");
    }
    // A second statement in the text would be silently ignored; refuse it instead.
    for (const char* p = tail; p != nullptr && p < sql.data() + sql.size(); ++p) {
        if (!isBlank(*p) && *p != ';') {
            return R::failure("more than one statement");
        }
    }
    return statement;
}

Result<std::vector<SqlRow>> Connection::query(std::string_view sql, const SqlParams& params) {
    Result<Statement> statement = prepare(sql);
    if (!statement) {
        return Result<std::vector<SqlRow>>::failure(statement.error());
    }
    return statement->queryAll(params);
}

Status Connection::exec(std::string_view sql, const SqlParams& params) {
    Result<Statement> statement = prepare(sql);
    if (!statement) {
        return Status::failure(statement.error());
    }
    return statement->execute(params);
}

Status Connection::begin() {
    return exec("BEGIN IMMEDIATE");
}
Status Connection::commit() {
    return exec("COMMIT");
}

Status Connection::rollback() {
    if (!inTransaction()) {
        return success();
    }
    return exec("ROLLBACK");
}

bool Connection::inTransaction() const {
    return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0;
}

std::int64_t Connection::lastInsertId() const {
    return m_db != nullptr ? sqlite3_last_insert_rowid(m_db) : 0;
}
std::int64_t Connection::changes() const {
    return m_db != nullptr ? sqlite3_changes64(m_db) : 0;
}

// ---- Transaction

Result<Transaction> Transaction::start(Connection& connection) {
    if (Status s = connection.begin(); !s) {
        return Result<Transaction>::failure(s.error());
    }
    return Transaction(&connection);
}

Transaction::~Transaction() {
    if (m_connection != nullptr) {
        // A destructor has no one to tell; a rollback that failed leaves the next begin to fail.
        (void)m_connection->rollback();
    }
}

Transaction::Transaction(Transaction&& other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr)) {}

Status Transaction::commit() {
    if (m_connection == nullptr) {
        return Status::failure("transaction already ended");
    }
    Status s = m_connection->commit();
    if (s) {
        m_connection = nullptr;
    }
    return s;
}

Status inTransaction(const std::filesystem::path& file, const std::function<Status(Connection&)>& work) {
    return inTransaction(file, work, INT_DB_BUSY_TIMEOUT_MS);
}

Status inTransaction(const std::filesystem::path& file, const std::function<Status(Connection&)>& work,
                     int busyTimeoutMs) {
    auto connection = Connection::open(file);
    if (!connection) {
        return Status::failure(connection.error());
    }
    connection->setBusyTimeout(busyTimeoutMs);
    auto transaction = Transaction::start(*connection);
    if (!transaction) {
        return Status::failure(transaction.error());
    }
    if (Status s = work(*connection); !s) {
        return s;
    }
    return transaction->commit();
}

}  // namespace tomewick

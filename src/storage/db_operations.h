#pragma once

// The database operations every window uses. Each one opens its own connection, commits what it
// wrote and closes the connection before returning (except a connection handed in by the caller).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database.h"
#include "storage/program_folder.h"

namespace tomewick {

inline constexpr std::string_view SYSTEM_DB = "system.db";
inline constexpr std::string_view TASK_DB = "task.db";

// Table names that may be named in statements built here (an identifier cannot be a bound parameter).
inline constexpr std::array<std::string_view, 6> STRS_TABLE_NAMES = {"setup", "WebSites",    "CaptureSetup",
                                                                     "log",   "CaptureTask", "ChaptersList"};
bool isKnownTable(std::string_view table);

// Typed text as a LIKE pattern that matches only itself ('%', '_' and '\' escaped for ESCAPE '\').
std::string escapeLike(std::string_view text);

// Runs one query; all rows, columns in query order. Fails with the database's reason.
Result<std::vector<SqlRow>> getDatabFromSQL(const ProgramFolder& folder, std::string_view statement,
                                            const SqlParams& params = {}, std::string_view db = SYSTEM_DB);
// Runs one statement and commits it; false on any failure.
bool setDatabFromSQL(const ProgramFolder& folder, std::string_view statement, const SqlParams& params = {},
                     std::string_view db = SYSTEM_DB);
// Runs one insert and commits it; the new row's id (safe when another connection inserts at the same time,
// unlike reading the largest id afterwards).
Result<std::int64_t> insertDatabRow(const ProgramFolder& folder, std::string_view statement,
                                    const SqlParams& params = {}, std::string_view db = SYSTEM_DB);
// The largest id of the table, 0 when it is empty, missing, or not one of the known tables.
std::int64_t getDataTableLastId(const ProgramFolder& folder, std::string_view table,
                                std::string_view db = SYSTEM_DB);

// The stored value of a setting (first row wins); defaultValue when missing, and when the read fails
// (then one line "getDatabSetup:<reason>" is logged).
std::string getDatabSetup(const ProgramFolder& folder, std::string_view name,
                          Connection* connection = nullptr, std::string_view defaultValue = "");
// Updates the row of the key or inserts one; false after logging "updateDbSetup:<reason>".
bool updateDbSetup(const ProgramFolder& folder, std::string_view name, std::string_view value,
                   Connection* connection = nullptr);

// True when some WebSites domain begins with the text (ASCII letters compared without case).
bool isExistWebsite(const ProgramFolder& folder, std::string_view domain);

// Table creation; each leaves an existing table alone.
bool createSetupTable(const ProgramFolder& folder);     // setup (system.db)
bool createTaskTables(const ProgramFolder& folder);     // ChaptersList, CaptureTask, CaptureSetup (task.db)
bool createWebSiteTables(const ProgramFolder& folder);  // WebSites, CaptureSetup (system.db)
bool createLogTable(const ProgramFolder& folder);       // log (system.db)

}  // namespace tomewick

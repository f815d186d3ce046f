#pragma once

// What a task knows of its book beside its chapters (author, description, cover address, category)
// and its three book-info rules, one row per task in task.db (table BookInfo, its own table so that
// a task.db written before it simply gains the table); and the same rules as preset rows.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/book_info.h"
#include "engine/result.h"
#include "storage/database.h"
#include "storage/program_folder.h"

namespace tomewick {

inline constexpr std::string_view DDL_BOOK_INFO =
    "CREATE TABLE IF NOT EXISTS BookInfo (task_id Integer PRIMARY KEY, author Text DEFAULT '', "
    "description Text DEFAULT '', cover Text DEFAULT '', category Text DEFAULT '', AuthorTag Text DEFAULT "
    "'', AuthorAttr Text DEFAULT '', AuthorValue Text DEFAULT '', IntroTag Text DEFAULT '', IntroAttr Text "
    "DEFAULT '', IntroValue Text DEFAULT '', CoverTag Text DEFAULT '', CoverAttr Text DEFAULT '', "
    "CoverValue Text DEFAULT '')";

struct TaskBookInfo {
    BookInfo info;
    BookInfoRules rules;

    bool operator==(const TaskBookInfo&) const = default;
};

// Inserts or replaces the task's row, inside the caller's transaction (the table created first).
Status writeBookInfo(Connection& connection, std::int64_t task_id, const TaskBookInfo& book);
Status saveBookInfo(const ProgramFolder& folder, std::int64_t task_id, const TaskBookInfo& book);
// Empty values for a task without a row (one stored before the table existed).
Result<TaskBookInfo> loadBookInfo(const ProgramFolder& folder, std::int64_t task_id);
// Removes the task's row, inside the caller's transaction.
Status deleteBookInfo(Connection& connection, std::int64_t task_id);

// The rules among a preset's rows (key -> value); missing keys are empty.
BookInfoRules bookRulesFromMap(const std::map<std::string, std::string>& map);
// A preset's rows of the rules replaced by the parts that are set (an empty part leaves no row, so a
// preset without the rules keeps the rows it always had), inside the caller's transaction.
Status writePresetBookRules(Connection& connection, std::int64_t site_id, const BookInfoRules& rules);

}  // namespace tomewick

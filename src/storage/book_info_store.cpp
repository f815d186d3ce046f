#include "storage/book_info_store.h"

#include "storage/db_operations.h"

namespace tomewick {

namespace {

constexpr std::string_view kInfoColumns = "author, description, cover, category";

}  // namespace

Status writeBookInfo(Connection& connection, std::int64_t task_id, const TaskBookInfo& book) {
    if (Status s = connection.exec(DDL_BOOK_INFO); !s) {
        return s;
    }
    std::string columns = "task_id, " + std::string(kInfoColumns);
    std::string marks = "?, ?, ?, ?, ?";
    SqlParams params = {task_id, book.info.author, book.info.description, book.info.cover,
                        book.info.category};
    for (const BookRuleKey& key : STRS_BOOK_RULE_KEYS) {
        columns += ", " + std::string(key.key);
        marks += ", ?";
        params.emplace_back(getBookRule(book.rules, key.key));
    }
    return connection.exec("INSERT OR REPLACE INTO BookInfo (" + columns + ") VALUES (" + marks + ")",
                           params);
}

Status saveBookInfo(const ProgramFolder& folder, std::int64_t task_id, const TaskBookInfo& book) {
    return inTransaction(folder.database(TASK_DB),
                         [&](Connection& connection) { return writeBookInfo(connection, task_id, book); });
}

Result<TaskBookInfo> loadBookInfo(const ProgramFolder& folder, std::int64_t task_id) {
    using R = Result<TaskBookInfo>;
    auto connection = Connection::open(folder.database(TASK_DB));
    if (!connection) {
        return R::failure(connection.error());
    }
    if (Status s = connection->exec(DDL_BOOK_INFO); !s) {
        return R::failure("BookInfo: " + s.error());
    }
    std::string columns(kInfoColumns);
    for (const BookRuleKey& key : STRS_BOOK_RULE_KEYS) {
        columns += ", " + std::string(key.key);
    }
    auto rows = connection->query("SELECT " + columns + " FROM BookInfo WHERE task_id = ?", {task_id});
    if (!rows) {
        return R::failure("BookInfo: " + rows.error());
    }
    TaskBookInfo book;
    if (rows->empty()) {
        return book;
    }
    const SqlRow& row = rows->front();
    book.info.author = sqlText(row[0]);
    book.info.description = sqlText(row[1]);
    book.info.cover = sqlText(row[2]);
    book.info.category = sqlText(row[3]);
    for (std::size_t i = 0; i < STRS_BOOK_RULE_KEYS.size(); ++i) {
        setBookRule(book.rules, STRS_BOOK_RULE_KEYS[i].key, sqlText(row[4 + i]));
    }
    return book;
}

Status deleteBookInfo(Connection& connection, std::int64_t task_id) {
    if (Status s = connection.exec(DDL_BOOK_INFO); !s) {
        return s;
    }
    return connection.exec("DELETE FROM BookInfo WHERE task_id = ?", {task_id});
}

BookInfoRules bookRulesFromMap(const std::map<std::string, std::string>& map) {
    BookInfoRules rules;
    for (const BookRuleKey& key : STRS_BOOK_RULE_KEYS) {
        if (auto it = map.find(std::string(key.key)); it != map.end()) {
            setBookRule(rules, key.key, it->second);
        }
    }
    return rules;
}

Status writePresetBookRules(Connection& connection, std::int64_t site_id, const BookInfoRules& rules) {
    for (const BookRuleKey& key : STRS_BOOK_RULE_KEYS) {
        Status s = connection.exec("DELETE FROM CaptureSetup WHERE site_id = ? AND name = ?",
                                   {site_id, std::string(key.key)});
        if (!s) {
            return s;
        }
        if (std::string value = getBookRule(rules, key.key); !value.empty()) {
            s = connection.exec("INSERT INTO CaptureSetup (site_id, name, value) VALUES (?, ?, ?)",
                                {site_id, std::string(key.key), value});
            if (!s) {
                return s;
            }
        }
    }
    return success();
}

}  // namespace tomewick

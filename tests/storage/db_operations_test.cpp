#include "storage/db_operations.h"

#include <gtest/gtest.h>

#include <cctype>
#include <mutex>

#include "engine/log.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

// Collects diagnostics for the life of the object.
class LogCapture {
public:
    LogCapture() {
        m_previous = setLogSink([this](std::string_view line) {
            std::lock_guard lock(m_mutex);
            m_lines.emplace_back(line);
        });
    }
    ~LogCapture() { setLogSink(m_previous); }
    std::vector<std::string> lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    LogSink m_previous;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class DbOperationsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());
};

// name, declared type, default, primary key
using Column = std::tuple<std::string, std::string, std::string, int>;

std::vector<Column> columnsOf(const ProgramFolder& folder, std::string_view table, std::string_view db) {
    std::vector<Column> columns;
    auto rows = getDatabFromSQL(folder, "SELECT name, type, dflt_value, pk FROM pragma_table_info(?)",
                                {std::string(table)}, db);
    EXPECT_TRUE(rows.ok()) << rows.error();
    for (const SqlRow& row : rows.valueOr({})) {
        columns.emplace_back(sqlText(row[0]), sqlText(row[1]), sqlText(row[2]),
                             static_cast<int>(sqlInt(row[3])));
    }
    return columns;
}

TEST_F(DbOperationsTest, TablesHaveTheExactLayouts) {
    ASSERT_TRUE(createSetupTable(folder));
    ASSERT_TRUE(createWebSiteTables(folder));
    ASSERT_TRUE(createLogTable(folder));
    ASSERT_TRUE(createTaskTables(folder));
    const Column id{"id", "Integer", "", 1};
    struct Case {
        std::string_view db, table;
        std::vector<Column> columns;
    };
    const std::vector<Case> cases = {
        {SYSTEM_DB, "setup", {id, {"name", "Text", "", 0}, {"value", "Text", "", 0}}},
        {SYSTEM_DB,
         "WebSites",
         {id,
          {"sort", "Integer", "", 0},
          {"name", "Text", "", 0},
          {"code", "Text", "", 0},
          {"textCode", "Text", "", 0},
          {"url", "Text", "", 0},
          {"domain", "Text", "", 0},
          {"note", "Text", "", 0}}},
        {SYSTEM_DB,
         "CaptureSetup",
         {id, {"site_id", "Integer", "", 0}, {"name", "Text", "", 0}, {"value", "Text", "", 0}}},
        {SYSTEM_DB,
         "log",
         {id,
          {"task_id", "Integer", "", 0},
          {"url", "Text", "", 0},
          {"name", "Text", "", 0},
          {"time", "Text", "", 0},
          {"savepath", "Text", "", 0},
          {"chapter", "Integer", "", 0},
          {"capture", "Integer", "", 0}}},
        {TASK_DB,
         "CaptureTask",
         {id,
          {"chapter", "Integer", "", 0},
          {"capture", "Integer", "0", 0},
          {"name", "Text", "", 0},
          {"url", "Text", "", 0},
          {"complete", "Float", "0", 0},
          {"code", "Text", "''", 0},
          {"save", "Text", "", 0},
          {"saveModel", "Integer", "", 0},
          {"filename", "Text", "''", 0},
          // Whether the book goes on, added to the table later (task_status_store.h).
          {"status", "Integer", "0", 0}}},
        {TASK_DB,
         "ChaptersList",
         {id,
          {"task_id", "Integer", "", 0},
          {"serial", "Integer", "", 0},
          {"name", "Text", "", 0},
          {"url", "Text", "", 0},
          {"complete", "Integer", "0", 0},
          {"filename", "Text", "", 0},
          // What the completion mark recorded of the file, added later (chapter_marks.h).
          {"fileSize", "Integer", "", 0},
          {"fileHash", "Integer", "", 0},
          {"markSeq", "Integer", "", 0}}},
        {TASK_DB,
         "CaptureSetup",
         {id,
          {"task_id", "Integer", "", 0},
          {"type", "Integer", "", 0},
          {"model", "Integer", "", 0},
          {"name", "Text", "", 0},
          {"arrt", "Text", "", 0},
          {"code", "Text", "", 0},
          {"value", "Text", "", 0},
          {"regular", "Integer", "", 0}}},
    };
    auto upper = [](std::vector<Column> columns) {
        for (Column& c : columns) {
            for (char& ch : std::get<1>(c)) {
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
        }
        return columns;
    };
    for (const Case& c : cases) {
        // table_info reports the standard type names in upper case; the stored layout keeps the spelling.
        EXPECT_EQ(upper(columnsOf(folder, c.table, c.db)), upper(c.columns)) << c.db << " " << c.table;
        auto sql = getDatabFromSQL(folder, "SELECT sql FROM sqlite_master WHERE name = ?",
                                   {std::string(c.table)}, c.db);
        ASSERT_TRUE(sql.ok() && sql->size() == 1u);
        const std::string text = sqlText(sql->front()[0]);
        for (const Column& column : c.columns) {
            const std::string declared = std::get<0>(column) + " " + std::get<1>(column);
            EXPECT_NE(text.find(declared), std::string::npos) << c.table << ": " << declared;
        }
    }
    // Ids are never reused.
    auto seq = getDatabFromSQL(folder, "SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%AUTOINCREMENT%'",
                               {}, TASK_DB);
    ASSERT_TRUE(seq.ok());
    EXPECT_EQ(sqlInt(seq->front()[0]), 3);
}

TEST_F(DbOperationsTest, CreatingAnExistingTableKeepsItsData) {
    ASSERT_TRUE(createWebSiteTables(folder));
    ASSERT_TRUE(setDatabFromSQL(folder, "INSERT INTO WebSites (name, domain) VALUES (?, ?)",
                                {std::string("站"), std::string("http://a.example")}));
    ASSERT_TRUE(createWebSiteTables(folder));
    auto rows = getDatabFromSQL(folder, "SELECT name FROM WebSites");
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(sqlText(rows->front()[0]), "站");
}

// A task.db made before the index existed gets it, with its rows untouched, and the queries of one
// task use it instead of scanning every chapter of every task.
TEST_F(DbOperationsTest, ChapterIndexIsAddedToAnOlderTaskDatabase) {
    ASSERT_TRUE(
        setDatabFromSQL(folder,
                        "CREATE TABLE ChaptersList (id Integer PRIMARY KEY AUTOINCREMENT, task_id Integer, "
                        "serial Integer, name Text, url Text, complete Integer DEFAULT 0, filename Text)",
                        {}, TASK_DB));
    ASSERT_TRUE(setDatabFromSQL(
        folder, "INSERT INTO ChaptersList (task_id, name, complete) VALUES (7, '章', 1)", {}, TASK_DB));
    ASSERT_TRUE(createTaskTables(folder));
    ASSERT_TRUE(createTaskTables(folder));  // a second time changes nothing
    auto index = getDatabFromSQL(
        folder, "SELECT name FROM pragma_index_list('ChaptersList') WHERE name = 'ChaptersList_task'", {},
        TASK_DB);
    ASSERT_TRUE(index.ok());
    ASSERT_EQ(index->size(), 1u);
    auto columns = getDatabFromSQL(
        folder, "SELECT name FROM pragma_index_info('ChaptersList_task') ORDER BY seqno", {}, TASK_DB);
    ASSERT_TRUE(columns.ok());
    ASSERT_EQ(columns->size(), 2u);
    EXPECT_EQ(sqlText((*columns)[0][0]), "task_id");
    EXPECT_EQ(sqlText((*columns)[1][0]), "complete");
    // Counting needs no sort at all; loading a task's chapters in order sorts that task's rows only.
    const std::vector<std::pair<const char*, bool>> queries = {
        {"SELECT COUNT(*), TOTAL(complete = 1) FROM ChaptersList WHERE task_id = 7", false},
        {"SELECT task_id, COUNT(*), TOTAL(complete = 1) FROM ChaptersList GROUP BY task_id", false},
        {"SELECT id FROM ChaptersList WHERE task_id = 7 ORDER BY id", true},
        {"UPDATE ChaptersList SET complete = 0 WHERE task_id = 7", true}};
    for (const auto& [query, sorts] : queries) {
        auto plan = getDatabFromSQL(folder, std::string("EXPLAIN QUERY PLAN ") + query, {}, TASK_DB);
        ASSERT_TRUE(plan.ok());
        std::string details;
        for (const SqlRow& row : *plan) {
            details += sqlText(row.back()) + "; ";
        }
        EXPECT_NE(details.find("ChaptersList_task"), std::string::npos) << query << ": " << details;
        if (!sorts) {
            EXPECT_EQ(details.find("TEMP B-TREE"), std::string::npos) << query << ": " << details;
        }
    }
    auto rows = getDatabFromSQL(folder, "SELECT name, complete FROM ChaptersList", {}, TASK_DB);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(sqlText(rows->front()[0]), "章");
}

TEST_F(DbOperationsTest, LastIdOfTables) {
    ASSERT_TRUE(createTaskTables(folder));
    EXPECT_EQ(getDataTableLastId(folder, "CaptureTask", TASK_DB), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(setDatabFromSQL(folder, "INSERT INTO CaptureTask (name) VALUES (?)", {std::string("t")},
                                    TASK_DB));
    }
    ASSERT_TRUE(setDatabFromSQL(folder, "DELETE FROM CaptureTask WHERE id = 3", {}, TASK_DB));
    EXPECT_EQ(getDataTableLastId(folder, "CaptureTask", TASK_DB), 2);
    // Missing table, and a name that is not one of the program's tables, give 0 and run nothing.
    EXPECT_EQ(getDataTableLastId(folder, "WebSites", SYSTEM_DB), 0);
    LogCapture log;
    EXPECT_EQ(getDataTableLastId(folder, "CaptureTask; DROP TABLE CaptureTask", TASK_DB), 0);
    EXPECT_EQ(getDataTableLastId(folder, "CaptureTask", TASK_DB), 2);
}

TEST_F(DbOperationsTest, InsertReturnsTheNewId) {
    ASSERT_TRUE(createWebSiteTables(folder));
    auto first = insertDatabRow(folder, "INSERT INTO WebSites (name) VALUES (?)", {std::string("a")});
    auto second = insertDatabRow(folder, "INSERT INTO WebSites (name) VALUES (?)", {std::string("b")});
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(*second, 2);
    EXPECT_FALSE(insertDatabRow(folder, "INSERT INTO Nowhere (name) VALUES (1)").ok());
    EXPECT_FALSE(insertDatabRow(folder, "UPDATE WebSites SET name = 'c' WHERE id = 9").ok());
}

TEST_F(DbOperationsTest, SetupDefaultsAndOneDiagnosticWhenTableIsMissing) {
    {
        LogCapture log;
        EXPECT_EQ(getDatabSetup(folder, "Timeout", nullptr, "15"), "15");
        auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("getDatabSetup:", 0), 0u) << lines[0];
    }
    ASSERT_TRUE(createSetupTable(folder));
    LogCapture log;
    EXPECT_EQ(getDatabSetup(folder, "Timeout", nullptr, "15"), "15");
    EXPECT_EQ(getDatabSetup(folder, "Timeout"), "");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(DbOperationsTest, SameKeyTwiceLeavesOneRow) {
    ASSERT_TRUE(createSetupTable(folder));
    ASSERT_TRUE(updateDbSetup(folder, "Thread", "7"));
    ASSERT_TRUE(updateDbSetup(folder, "Thread", "9"));
    // Unchanged value still counts as found: no second row.
    ASSERT_TRUE(updateDbSetup(folder, "Thread", "9"));
    auto conn = Connection::open(folder.database(SYSTEM_DB));
    ASSERT_TRUE(conn.ok());
    ASSERT_TRUE(updateDbSetup(folder, "Code", "GBK", &*conn));
    EXPECT_EQ(getDatabSetup(folder, "Code", &*conn), "GBK");
    auto rows = getDatabFromSQL(folder, "SELECT name, value FROM setup ORDER BY id");
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ(sqlText((*rows)[0][1]), "9");
    EXPECT_EQ(getDatabSetup(folder, "Thread"), "9");
}

TEST_F(DbOperationsTest, UpdateSetupFailsWithDiagnosticWhenTableIsMissing) {
    LogCapture log;
    EXPECT_FALSE(updateDbSetup(folder, "Thread", "7"));
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("updateDbSetup:", 0), 0u);
}

TEST_F(DbOperationsTest, WebsiteDomainPrefixMatch) {
    ASSERT_TRUE(createWebSiteTables(folder));
    EXPECT_FALSE(isExistWebsite(folder, "http://"));
    ASSERT_TRUE(setDatabFromSQL(folder, "INSERT INTO WebSites (domain) VALUES (?)",
                                {std::string("http://www.Books.example")}));
    struct Case {
        std::string_view text;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"http://www.Books.example", true},
        {"http://www.books", true},
        {"HTTP://WWW.BOOKS.EXAMPLE", true},
        {"http://www.books.example/", false},
        {"https://www.books.example", false},
        {"www.books", false},
        {"http://www_books", false},  // a wildcard in the text matches only itself
        {"%", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isExistWebsite(folder, c.text), c.expected) << c.text;
    }
}

TEST_F(DbOperationsTest, QuotesInValuesRoundTrip) {
    ASSERT_TRUE(createLogTable(folder));
    const std::string name = "It's a 'book'";
    const std::string path = "/tmp/O'Brien's \"books\"";
    ASSERT_TRUE(setDatabFromSQL(folder, "INSERT INTO log (name, savepath) VALUES (?, ?)", {name, path}));
    auto rows = getDatabFromSQL(folder, "SELECT name, savepath FROM log WHERE name = ?", {name});
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(sqlText((*rows)[0][0]), name);
    EXPECT_EQ(sqlText((*rows)[0][1]), path);
}

TEST_F(DbOperationsTest, FailuresAreValues) {
    EXPECT_FALSE(setDatabFromSQL(folder, "INSERT INTO nowhere VALUES (1)"));
    EXPECT_FALSE(getDatabFromSQL(folder, "SELECT * FROM nowhere").ok());
    const ProgramFolder missing = programFolderAt(dir.path() / "absent");
    EXPECT_FALSE(createSetupTable(missing));
    EXPECT_FALSE(getDatabFromSQL(missing, "SELECT 1").ok());
}

}  // namespace
}  // namespace tomewick

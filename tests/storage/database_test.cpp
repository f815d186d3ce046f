#include "storage/database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "support/temp_dir.h"

namespace tomewick {
namespace {

struct IntCase {
    SqlValue value;
    std::int64_t expected;
};

TEST(SqlValues, IntegerConversion) {
    const std::vector<IntCase> cases = {
        {std::int64_t{42}, 42},
        {std::string("17"), 17},
        {std::string(" -3 "), -3},
        {std::string("+8"), 8},
        {std::string(""), -1},
        {std::string("x"), -1},
        {std::string("5x"), -1},
        {std::string("2.5"), -1},
        {2.9, 2},
        {std::monostate{}, -1},
        {1e300, -1},
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(sqlInt(c.value, -1), c.expected) << sqlText(c.value);
    }
}

TEST(SqlValues, TextConversion) {
    EXPECT_EQ(sqlText(std::int64_t{-12}), "-12");
    EXPECT_EQ(sqlText(0.0), "0.0");
    EXPECT_EQ(sqlText(1.5), "1.5");
    EXPECT_EQ(sqlText(std::monostate{}), "");
    EXPECT_EQ(sqlText(std::string("a'b")), "a'b");
}

class DatabaseTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path file() const { return dir.path() / "t.db"; }
    Connection open() {
        auto c = Connection::open(file());
        EXPECT_TRUE(c.ok()) << c.error();
        return std::move(*c);
    }
};

TEST_F(DatabaseTest, ValuesRoundTripThroughBoundParameters) {
    Connection c = open();
    ASSERT_TRUE(c.exec("CREATE TABLE t (a Integer, b Float, c Text, d Text)").ok());
    const std::string tricky = "it's \"quoted\" \\ 中文 ; DROP TABLE t; --";
    ASSERT_TRUE(
        c.exec("INSERT INTO t VALUES (?, ?, ?, ?)", {std::int64_t{-7}, 2.25, tricky, std::monostate{}}).ok());
    auto rows = c.query("SELECT a, b, c, d FROM t WHERE c = ?", {tricky});
    ASSERT_TRUE(rows.ok()) << rows.error();
    ASSERT_EQ(rows->size(), 1u);
    const SqlRow& row = rows->front();
    EXPECT_EQ(std::get<std::int64_t>(row[0]), -7);
    EXPECT_EQ(std::get<double>(row[1]), 2.25);
    EXPECT_EQ(std::get<std::string>(row[2]), tricky);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(row[3]));
    EXPECT_EQ(c.lastInsertId(), 1);
}

TEST_F(DatabaseTest, BadStatementsAreFailuresNotCrashes) {
    Connection c = open();
    ASSERT_TRUE(c.exec("CREATE TABLE t (a Integer)").ok());
    for (std::string_view sql :
         {"SELEC 1", "SELECT * FROM missing", "", "INSERT INTO t VALUES (1); DROP TABLE t"}) {
        EXPECT_FALSE(c.query(sql).ok()) << sql;
    }
    // Wrong parameter count is refused instead of binding NULLs.
    EXPECT_FALSE(c.exec("INSERT INTO t VALUES (?)", {}).ok());
    EXPECT_FALSE(c.exec("INSERT INTO t VALUES (?)", {std::int64_t{1}, std::int64_t{2}}).ok());
    auto rows = c.query("SELECT COUNT(*) FROM t");
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(sqlInt(rows->front()[0]), 0);
    EXPECT_FALSE(Connection::open(dir.path() / "no-such-folder" / "x.db").ok());
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted) {
    Connection c = open();
    ASSERT_TRUE(c.exec("CREATE TABLE t (a Integer)").ok());
    {
        auto t = Transaction::start(c);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(c.exec("INSERT INTO t VALUES (1)").ok());
    }
    EXPECT_FALSE(c.inTransaction());
    {
        auto t = Transaction::start(c);
        ASSERT_TRUE(t.ok());
        auto insert = c.prepare("INSERT INTO t VALUES (?)");
        ASSERT_TRUE(insert.ok());
        for (std::int64_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(insert->execute({i}).ok());
        }
        ASSERT_TRUE(t->commit().ok());
    }
    auto rows = c.query("SELECT COUNT(*), SUM(a) FROM t");
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(sqlInt(rows->front()[0]), 3);
    EXPECT_EQ(sqlInt(rows->front()[1]), 3);
}

// Two writers on one file: while one holds the write lock, the other waits for it instead of
// failing with "database is locked".
TEST_F(DatabaseTest, ConcurrentWritersBothSucceed) {
    {
        Connection c = open();
        ASSERT_TRUE(c.exec("CREATE TABLE t (who Integer)").ok());
    }
    std::promise<void> locked;
    bool okHolder = false, okWaiter = false;
    std::thread holder([&] {
        auto c = Connection::open(file());
        auto t = Transaction::start(*c);
        okHolder = t.ok() && c->exec("INSERT INTO t VALUES (1)").ok();
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // keeps the lock while the other writes
        okHolder = okHolder && t->commit().ok();
    });
    std::thread waiter([&] {
        locked.get_future().wait();
        auto c = Connection::open(file());
        okWaiter = c.ok() && c->exec("INSERT INTO t VALUES (2)").ok();
    });
    holder.join();
    waiter.join();
    EXPECT_TRUE(okHolder);
    EXPECT_TRUE(okWaiter);
    Connection c = open();
    auto rows = c.query("SELECT group_concat(who) FROM (SELECT who FROM t ORDER BY rowid)");
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(sqlText(rows->front()[0]), "1,2");
}

}  // namespace
}  // namespace tomewick

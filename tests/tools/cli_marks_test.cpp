// tomewick-cli run whose completion marks task.db refuses: it says so and does not exit 0; the next
// run, the database taking marks again, completes the book.

#include <gtest/gtest.h>

#include "demo_site/demo_site.h"
#include "storage/database.h"
#include "storage/db_operations.h"
#include "storage/task_store.h"
#include "support/cli_demo_book.h"
#include "support/cli_run.h"
#include "support/demo_rules.h"
#include "support/temp_dir.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

class CliMarks : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("TOMEWICK_BIN_DIR");
        if (!fs::exists(fs::path(bin ? bin : ".") / "tomewick-cli")) {
            GTEST_SKIP() << "tomewick-cli not built";
        }
    }

    std::string addBigBook(const demo::DemoSite& site) { return addDemoBookByCli(program, site, "big"); }

    Status sql(const std::string& statement) {
        auto c = Connection::open(programFolderAt(program).database(TASK_DB));
        return c ? c->exec(statement) : Status::failure(c.error());
    }

    TempDir dir{"tomewick-cli-marks"};
    fs::path program = dir.path() / "program";
};

TEST_F(CliMarks, ARunThatCannotRecordItsChaptersDoesNotExitZero) {
    demo::DemoOptions options;
    options.bigChapters = 8;
    demo::DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    const std::string id = addBigBook(site);
    ASSERT_FALSE(id.empty());
    // Every mark refused, as under a lock another writer never lets go of.
    ASSERT_TRUE(sql("CREATE TRIGGER refuse_marks BEFORE UPDATE OF complete ON ChaptersList "
                    "WHEN NEW.complete = 1 BEGIN SELECT RAISE(ABORT, 'database is locked'); END")
                    .ok());
    CliRun refused = runCli({"--program-dir", program.string(), "run", id});
    EXPECT_EQ(refused.code, 1) << refused.err;
    EXPECT_NE(refused.err.find("8个已下载的章节未能记入task.db（database is locked）"), std::string::npos)
        << refused.err;
    const std::int64_t taskId = std::stoll(id);
    EXPECT_EQ(loadTaskCount(programFolderAt(program), taskId)->complete, 0);

    ASSERT_TRUE(sql("DROP TRIGGER refuse_marks").ok());
    CliRun again = runCli({"--program-dir", program.string(), "run", id, "--quiet"});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(loadTaskCount(programFolderAt(program), taskId)->complete, 8);
}

}  // namespace
}  // namespace tomewick::test

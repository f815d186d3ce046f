#include "storage/task_run_store.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tomewick {
namespace {

TEST(TaskRunStore, ARecordIsReplacedAndReadBackByTask) {
    test::TempDir dir;
    const ProgramFolder folder = programFolderAt(dir.path());
    EXPECT_TRUE(loadTaskRuns(folder)->empty());  // the table is made when first read
    ASSERT_TRUE(saveTaskRun(folder, {7, "2026-01-01 10:00:00", "3章未下载"}).ok());
    ASSERT_TRUE(saveTaskRun(folder, {9, "2026-01-01 11:00:00", ""}).ok());
    ASSERT_TRUE(saveTaskRun(folder, {7, "2026-01-02 09:30:00", "它's \"quoted\"; DROP TABLE TaskRun"}).ok());
    const auto runs = *loadTaskRuns(folder);
    ASSERT_EQ(runs.size(), 2U);
    EXPECT_EQ(runs.at(7).updated, "2026-01-02 09:30:00");
    EXPECT_EQ(runs.at(7).error, "它's \"quoted\"; DROP TABLE TaskRun");
    EXPECT_EQ(runs.at(9).error, "");
}

}  // namespace
}  // namespace tomewick

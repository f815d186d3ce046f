// One process at a time per task: the lock conflicts within a process and across processes, and a
// killed holder leaves it free.

#include "tasks/task_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tomewick::test {
namespace {

struct LockCase {
    const char* name;
    std::int64_t first, second;
    bool conflicts;
};

class TaskLockCases : public ::testing::TestWithParam<LockCase> {};

TEST_P(TaskLockCases, ASecondLockOfTheSameTaskFailsAtOnceAndNamesTheHolder) {
    const LockCase& c = GetParam();
    TempDir dir("tomewick-lock");
    const ProgramFolder folder = programFolderAt(dir.path());
    auto first = TaskLock::acquire(folder, c.first);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_TRUE(first->held());
    auto second = TaskLock::acquire(folder, c.second);
    EXPECT_EQ(!second.ok(), c.conflicts);
    if (c.conflicts) {
        EXPECT_EQ(second.error(), taskBusyText(c.second, getpid()));
        first->release();
        EXPECT_FALSE(first->held());
        EXPECT_TRUE(TaskLock::acquire(folder, c.second).ok());
    }
}

INSTANTIATE_TEST_SUITE_P(Tasks, TaskLockCases,
                         ::testing::Values(LockCase{"SameTask", 3, 3, true},
                                           LockCase{"OtherTask", 3, 4, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TaskLock, AMovedLockStaysHeldAndItsDestructionFreesIt) {
    TempDir dir("tomewick-lock");
    const ProgramFolder folder = programFolderAt(dir.path());
    {
        TaskLock outer;
        {
            auto taken = TaskLock::acquire(folder, 1);
            ASSERT_TRUE(taken.ok());
            outer = std::move(*taken);
        }
        EXPECT_TRUE(outer.held());
        EXPECT_FALSE(TaskLock::acquire(folder, 1).ok());
    }
    EXPECT_TRUE(TaskLock::acquire(folder, 1).ok());
}

TEST(TaskLock, TheBusyTextSaysWhoHoldsTheTask) {
    EXPECT_EQ(taskBusyText(7, 1234),
              "任务 7 正在另一个窗口或程序中下载或更新（进程 1234），请等它结束后再试。");
    EXPECT_EQ(taskBusyText(7, 0), "任务 7 正在另一个窗口或程序中下载或更新，请等它结束后再试。");
}

// A holder killed with SIGKILL cannot release anything itself: the system does.
TEST(TaskLock, AKilledHolderLeavesTheTaskFree) {
    TempDir dir("tomewick-lock");
    const ProgramFolder folder = programFolderAt(dir.path());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto lock = TaskLock::acquire(folder, 5);
        const char byte = lock.ok() ? '1' : '0';
        [[maybe_unused]] const ssize_t n = write(ready[1], &byte, 1);
        for (;;) {
            pause();
        }
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    ASSERT_EQ(byte, '1');
    auto refused = TaskLock::acquire(folder, 5);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), taskBusyText(5, child));

    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(TaskLock::acquire(folder, 5).ok());
}

// A deleted task's lock file is removed while held: the next holder locks a file of its own, and one
// who opened the old file before it went holds nothing that keeps others out.
TEST(TaskLock, AFileRemovedWhileHeldLeavesTheNextHolderAFileOfItsOwn) {
    TempDir dir("tomewick-lock");
    const ProgramFolder folder = programFolderAt(dir.path());
    auto first = TaskLock::acquire(folder, 5);
    ASSERT_TRUE(first.ok());
    const int early = ::open(taskLockFile(folder, 5).c_str(), O_RDWR);  // opened before the removal
    ASSERT_GE(early, 0);
    ASSERT_TRUE(first->releaseAndRemove().ok());
    EXPECT_FALSE(first->held());
    EXPECT_FALSE(std::filesystem::exists(taskLockFile(folder, 5)));
    EXPECT_FALSE(first->releaseAndRemove().ok());     // nothing held any more
    EXPECT_EQ(::flock(early, LOCK_EX | LOCK_NB), 0);  // the removed file: anyone may lock it now
    auto next = TaskLock::acquire(folder, 5);
    ASSERT_TRUE(next.ok()) << next.error();
    EXPECT_TRUE(std::filesystem::exists(taskLockFile(folder, 5)));
    EXPECT_FALSE(TaskLock::acquire(folder, 5).ok());
    ::close(early);
}

TEST(TaskLock, OrphanLockFilesGoUnlessHeldOrTheirTaskIsThere) {
    TempDir dir("tomewick-lock");
    const ProgramFolder folder = programFolderAt(dir.path());
    for (std::int64_t id : {1, 2, 3, 4}) {
        ASSERT_TRUE(TaskLock::acquire(folder, id).ok());  // released at once: files left behind
    }
    auto held = TaskLock::acquire(folder, 3);
    ASSERT_TRUE(held.ok());
    writeBytes(taskLockFile(folder, 0).parent_path() / "notes.txt", "mine");
    EXPECT_EQ(removeOrphanTaskLocks(folder, {1}), 2);  // 2 and 4
    struct Case {
        std::int64_t id;
        bool stays;
    };
    for (const Case& c : std::vector<Case>{{1, true}, {2, false}, {3, true}, {4, false}}) {
        EXPECT_EQ(std::filesystem::exists(taskLockFile(folder, c.id)), c.stays) << c.id;
    }
    EXPECT_TRUE(std::filesystem::exists(taskLockFile(folder, 0).parent_path() / "notes.txt"));
    EXPECT_FALSE(TaskLock::acquire(folder, 3).ok());
}

}  // namespace
}  // namespace tomewick::test

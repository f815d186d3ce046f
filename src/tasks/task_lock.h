#pragma once

// One process at a time per task: a capture, an update or an open task window holds the task's lock,
// an advisory lock on a file in the program folder. The system drops it when the holder ends in any
// way (a kill included), so a crash never leaves a task locked. The file of a deleted task is removed
// by whoever holds it; a lock taken on a file that was removed meanwhile is given up and taken again
// on the file now there, so removing a held file never lets two processes hold one task.

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>

#include "engine/result.h"
#include "storage/program_folder.h"

namespace tomewick {

class TaskLock {
public:
    TaskLock() = default;
    ~TaskLock();
    TaskLock(TaskLock&& other) noexcept;
    TaskLock& operator=(TaskLock&& other) noexcept;
    TaskLock(const TaskLock&) = delete;
    TaskLock& operator=(const TaskLock&) = delete;

    // Takes the lock of the task at once, or fails at once saying that the task is busy elsewhere
    // (with the holder's process id when it is known). Two locks of one task conflict within one
    // process as well.
    static Result<TaskLock> acquire(const ProgramFolder& folder, std::int64_t task_id);

    bool held() const { return m_fd >= 0; }
    void release();
    // The task is gone: its lock file is removed while still held, then the lock let go.
    Status releaseAndRemove();

private:
    TaskLock(int fd, std::filesystem::path file) : m_fd(fd), m_file(std::move(file)) {}
    int m_fd = -1;
    std::filesystem::path m_file;
};

// Removes the lock files of tasks not in `tasks` (left by tasks deleted before their files were
// removed), each only while this process holds it; the count removed.
int removeOrphanTaskLocks(const ProgramFolder& folder, const std::unordered_set<std::int64_t>& tasks);

// data/locks/task-<id>.lock
std::filesystem::path taskLockFile(const ProgramFolder& folder, std::int64_t task_id);

// "任务 N 正在另一个窗口或程序中下载或更新（进程 P），…": the refusal acquire() returns.
std::string taskBusyText(std::int64_t task_id, long long holder_pid);

}  // namespace tomewick

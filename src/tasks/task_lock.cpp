#include "tasks/task_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

namespace tomewick {

namespace fs = std::filesystem;

namespace {

// The holder writes its process id into the file; what it holds is the lock, not the text.
long long holderPid(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) {
        return 0;
    }
    long long pid = 0;
    for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) {
        pid = pid * 10 + (buf[i] - '0');
    }
    return pid;
}

}  // namespace

fs::path taskLockFile(const ProgramFolder& folder, std::int64_t task_id) {
    return folder.data / "locks" / ("task-" + std::to_string(task_id) + ".lock");
}

std::string taskBusyText(std::int64_t task_id, long long holder_pid) {
    std::string text = "任务 " + std::to_string(task_id) + " 正在另一个窗口或程序中下载或更新";
    if (holder_pid > 0) {
        text += "（进程 " + std::to_string(holder_pid) + "）";
    }
    return text + "，请等它结束后再试。";
}

Result<TaskLock> TaskLock::acquire(const ProgramFolder& folder, std::int64_t task_id) {
    using R = Result<TaskLock>;
    const fs::path file = taskLockFile(folder, task_id);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // A holder removing the file of a deleted task can only race a few times; more is a fault.
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Close-on-exec: a program the window starts (a browser, a file manager) must not inherit the lock.
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            return R::failure("无法打开任务锁文件 " + file.string() + "：" + std::strerror(errno));
        }
        // flock, not fcntl: its locks belong to the open file, so a second lock in the same process
        // conflicts too, and closing some other descriptor of the file never drops it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            const long long pid = holderPid(fd);
            ::close(fd);
            if (error == EWOULDBLOCK) {
                return R::failure(taskBusyText(task_id, pid));
            }
            return R::failure("无法锁定任务 " + std::to_string(task_id) + "：" + std::strerror(error));
        }
        // Opened before a holder removed the file and locked after it let go: that file is no one's
        // lock any more, the one the next process opens is.
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd, &locked) != 0 || ::stat(file.c_str(), &named) != 0 || locked.st_dev != named.st_dev ||
            locked.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        const std::string pid = std::to_string(::getpid()) + "\n";
        // Without the note the lock holds all the same; another process's refusal then lacks the id.
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
        }
        return TaskLock(fd, file);
    }
    return R::failure("无法锁定任务 " + std::to_string(task_id) + "：锁文件不断被删除");
}

Status TaskLock::releaseAndRemove() {
    if (m_fd < 0) {
        return Status::failure("任务锁未持有");
    }
    // Removed first, let go after: no one can lock this file between the two and believe it is the lock.
    const int removed = ::unlink(m_file.c_str());
    const int error = errno;
    release();
    if (removed != 0 && error != ENOENT) {
        return Status::failure("无法删除任务锁文件 " + m_file.string() + "：" + std::strerror(error));
    }
    return success();
}

int removeOrphanTaskLocks(const ProgramFolder& folder, const std::unordered_set<std::int64_t>& tasks) {
    const fs::path locks = taskLockFile(folder, 0).parent_path();
    std::vector<std::int64_t> orphans;
    std::error_code ec;
    for (fs::directory_iterator it(locks, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        constexpr std::string_view kStart = "task-", kEnd = ".lock";
        if (name.size() <= kStart.size() + kEnd.size() || !name.starts_with(kStart) ||
            !name.ends_with(kEnd)) {
            continue;
        }
        const std::string digits = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
        std::int64_t id = 0;
        const auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
        if (error == std::errc() && last == digits.data() + digits.size() && !tasks.contains(id)) {
            orphans.push_back(id);
        }
    }
    int removed = 0;
    for (std::int64_t id : orphans) {
        // One held elsewhere belongs to a process still at work: it stays.
        if (auto lock = TaskLock::acquire(folder, id); lock && lock->releaseAndRemove()) {
            ++removed;
        }
    }
    return removed;
}

TaskLock::~TaskLock() {
    release();
}

TaskLock::TaskLock(TaskLock&& other) noexcept : m_fd(other.m_fd), m_file(std::move(other.m_file)) {
    other.m_fd = -1;
}

TaskLock& TaskLock::operator=(TaskLock&& other) noexcept {
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_file = std::move(other.m_file);
        other.m_fd = -1;
    }
    return *this;
}

void TaskLock::release() {
    if (m_fd >= 0) {
        // Closing the only descriptor of the open file drops the lock; the file stays for the next holder.
        ::close(m_fd);
        m_fd = -1;
    }
}

}  // namespace tomewick

#pragma once

// A batch of tasks run one after another (全开, several 开始): a book that does not finish does not
// stop the batch; each one's reason is kept and the failed ones are listed at the end.

#include <cstddef>
#include <string>
#include <vector>

namespace tomewick {

class CaptureRunner;

// How one task window ended: finished, or why not.
struct TaskOutcome {
    bool finished = false;
    std::string reason;  // empty: the window says nothing more than "未完成"
    bool ran = true;     // a pass ran (a window only looked at has nothing to record)

    TaskOutcome(bool done = false, std::string why = {})  // NOLINT: a bare flag is an outcome
        : finished(done), reason(std::move(why)) {}
};

struct FailedTask {
    std::string name;
    std::string reason;
};

class TaskBatch {
public:
    void note(const std::string& name, const TaskOutcome& outcome);
    int succeeded() const { return m_succeeded; }
    const std::vector<FailedTask>& failed() const { return m_failed; }
    // "已成功下载 N 个任务！" (or "任务均未下载成功！") and, after failures, "M
    // 个任务未完成：《A》：reason；…", the first `listed` of them by name.
    std::string summary(std::size_t listed = 10) const;

private:
    int m_succeeded = 0;
    std::vector<FailedTask> m_failed;
};

// Why a task window's capture ended unfinished: the output's failure, the chapters still missing
// (and how many of them the site does not have), or a window closed before the end.
std::string unfinishedReason(const CaptureRunner& runner);

}  // namespace tomewick

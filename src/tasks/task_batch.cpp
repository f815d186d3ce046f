#include "tasks/task_batch.h"

#include <algorithm>

#include "tasks/capture_runner.h"

namespace tomewick {

void TaskBatch::note(const std::string& name, const TaskOutcome& outcome) {
    if (outcome.finished) {
        ++m_succeeded;
        return;
    }
    m_failed.push_back({name, outcome.reason.empty() ? std::string("未完成") : outcome.reason});
}

std::string TaskBatch::summary(std::size_t listed) const {
    std::string text = m_succeeded == 0 ? std::string("任务均未下载成功！")
                                        : "已成功下载 @1" + std::to_string(m_succeeded) + "@1 个任务！";
    if (m_failed.empty()) {
        return text;
    }
    text += "@1" + std::to_string(m_failed.size()) + "@1 个任务未完成：";
    for (std::size_t i = 0; i < m_failed.size() && i < listed; ++i) {
        text += (i > 0 ? "；" : "") + std::string("《") + m_failed[i].name + "》" + m_failed[i].reason;
    }
    if (m_failed.size() > listed) {
        text += "……另有" + std::to_string(m_failed.size() - listed) + "个";
    }
    return text + "。";
}

std::string unfinishedReason(const CaptureRunner& runner) {
    if (runner.finished()) {
        return {};
    }
    const auto& rows = runner.rows();
    const auto missing =
        std::count_if(rows.begin(), rows.end(), [](const RunnerRow& r) { return !r.complete; });
    if (missing == 0) {
        return runner.lastOutputError().empty() ? std::string("未生成输出文件") : runner.lastOutputError();
    }
    std::string text = std::to_string(missing) + "章未下载";
    if (const std::size_t gone = runner.notFoundCount(); gone > 0) {
        text += "（其中" + std::to_string(gone) + "个章节页面不存在（404））";
    }
    if (runner.closing()) {
        text += "，窗口已关闭";
    }
    return text;
}

}  // namespace tomewick

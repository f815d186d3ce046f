// The task window's status line while a pass runs: the runner's own line, the site's countdown while
// it lasts, and how many captures were refused and chapters wait for a retry.

#include <QString>

#include "gui/qt_strings.h"
#include "tasks/capture_runner.h"
#include "tasks/capture_texts.h"
#include "tasks/window/task_window.h"

namespace tomewick {

QString TaskStart::countsText() const {
    const int refused = m_runner->rejectedCount();
    const std::size_t failed = m_runner->failureCount();
    if (refused == 0 && failed == 0) {
        return {};
    }
    QString text = QStringLiteral("  ");
    if (refused > 0) {
        text += QStringLiteral("@2拒收%1次@2").arg(refused);
    }
    if (failed > 0) {
        text +=
            (refused > 0 ? QStringLiteral("，") : QString()) + QStringLiteral("@2待重试%1章@2").arg(failed);
    }
    return text;
}

void TaskStart::showRunnerLine() {
    const bool running = m_runner && m_runner->running();
    const QString counts = running ? countsText() : QString();
    m_countsShown = counts;
    status((m_pauseText.isEmpty() ? m_lastStatus : m_pauseText) + counts);
}

void TaskStart::refreshCounts() {
    if (m_runner && m_runner->running() && countsText() != m_countsShown) {
        showRunnerLine();
    }
}

void TaskStart::announcePass(PassKind kind) {
    // The line says what runs now, never what an earlier pause or pass left there.
    m_pauseText.clear();
    const std::string what = kind == PassKind::Multi ? "正在多线程下载……" : "正在单线程下载……";
    m_lastStatus = q(percentText(m_runner->progressFraction(), what));
    showRunnerLine();
}

void TaskStart::showPause(const PauseEvent& event) {
    m_pauseText = event.secondsLeft > 0 ? QStringLiteral("@1%1@1").arg(q(event.text)) : QString();
    showRunnerLine();
}

}  // namespace tomewick

// The task window's pace row: the pace the task's sites are captured at (what an earlier task on the
// site taught, or the Thread setting), 重置节奏, which forgets what was learned, and 请求设置.

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include "dialogs/request_dialog.h"
#include "gui/app_context.h"
#include "gui/images.h"
#include "gui/prompter.h"
#include "gui/qt_strings.h"
#include "tasks/capture_runner.h"
#include "tasks/window/task_window.h"

namespace tomewick {

QLayout* TaskStart::makePaceRow() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    ctrl_labPace = new QLabel;
    // A long line of sites must not widen the fixed-size window.
    ctrl_labPace->setMinimumWidth(1);
    ctrl_labPace->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(ctrl_labPace, 1);
    ctrl_btnResetPace =
        new QPushButton(loadIcon(images(), QStringLiteral("redown.png")), QStringLiteral("重置节奏"));
    ctrl_btnResetPace->setAutoDefault(false);
    ctrl_btnResetPace->setToolTip(QStringLiteral("忘记本任务网站上次学得的下载节奏，按线程设置重新开始"));
    row->addWidget(ctrl_btnResetPace);
    ctrl_btnRequest = new QPushButton(loadIcon(images(), QStringLiteral("edit_web.ico")),
                                      QString::fromUtf8(STR_REQUEST_SETTINGS));
    ctrl_btnRequest->setAutoDefault(false);
    ctrl_btnRequest->setToolTip(
        QStringLiteral("本任务的浏览器标识、来源页、请求头、代理和浏览器渲染，之后的下载按新的设置读取页面"));
    row->addWidget(ctrl_btnRequest);
    ctrl_labPace->setObjectName(QStringLiteral("ctrl_labPace"));
    ctrl_btnResetPace->setObjectName(QStringLiteral("ctrl_btnResetPace"));
    ctrl_btnRequest->setObjectName(QStringLiteral("ctrl_btnRequest"));
    connect(ctrl_btnResetPace, &QPushButton::clicked, this, [this] { onResetPace(); });
    connect(ctrl_btnRequest, &QPushButton::clicked, this, [this] { onRequestSettings(); });
    return row;
}

void TaskStart::showPace() {
    if (!ctrl_labPace) {
        return;
    }
    const bool ready = m_runner && !m_loadFailed;
    const QString text =
        ready ? q(paceInUseText(m_runner->paceInUse(), m_runner->politeEnabled(), m_runner->threads()))
              : QString();
    if (text != m_paceShown) {
        m_paceShown = text;
        ctrl_labPace->setText(text);
        ctrl_labPace->setToolTip(text);
    }
    const bool idle = ready && !m_runner->busy() && !m_runner->closing() && !m_finishing && !m_closeConfirmed;
    ctrl_btnResetPace->setEnabled(idle && m_runner->politeEnabled());
    ctrl_btnRequest->setEnabled(idle && !m_busyElsewhere);
}

void TaskStart::onResetPace() {
    if (!m_runner || m_loadFailed || m_runner->busy() || m_finishing || m_closeConfirmed || !m_ctx.prompter) {
        return;
    }
    const int threads = m_runner->threads();
    const QString text = QStringLiteral(
                             "当前%1。\n重置后忘记本任务网站上次学得的下载节奏，按线程设置同时下载%2章，"
                             "网站再要求放慢时重新学习。是否重置？")
                             .arg(m_paceShown)
                             .arg(threads);
    if (m_ctx.prompter->question(this, QStringLiteral("重置网站节奏"), text) != Answer::Yes) {
        return;
    }
    auto forgotten = m_runner->resetPace();
    if (!forgotten) {
        status(QStringLiteral("未能重置网站节奏：@1%1@1").arg(q(forgotten.error())));
        return;
    }
    QStringList sites;
    for (const std::string& site : *forgotten) {
        sites << q(site);
    }
    status(sites.isEmpty()
               ? QStringLiteral("本任务的网站没有学得的节奏，按线程设置同时下载@1%1@1章。").arg(threads)
               : QStringLiteral("已重置@2%1@2的下载节奏，按线程设置同时下载@1%2@1章。")
                     .arg(sites.join(QStringLiteral("、")))
                     .arg(threads));
    showPace();
}

}  // namespace tomewick

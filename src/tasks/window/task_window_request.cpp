// The task window's 请求设置: the task's own request settings (its preset's until it has its own),
// kept with the task and used from the next start on.

#include <QString>

#include "dialogs/request_dialog.h"
#include "engine/url.h"
#include "gui/app_context.h"
#include "gui/qt_strings.h"
#include "storage/request_store.h"
#include "tasks/capture_runner.h"
#include "tasks/window/task_window.h"

namespace tomewick {

void TaskStart::onRequestSettings() {
    if (!m_runner || m_loadFailed || m_busyElsewhere || m_runner->busy() || m_finishing || m_closeConfirmed) {
        return;
    }
    const std::string url = m_runner->task().url;
    RequestProfile shown = readTaskRequest(m_ctx.folder, m_taskId);
    if (shown.empty()) {
        shown = presetRequestForAddress(m_ctx.folder, url);
    }
    requestSettings dialog(m_ctx, shown, q(getDomainFromeUrl(url, 1)), this);
    if (dialog.run() != QDialog::Accepted || dialog.profile() == shown) {
        return;
    }
    if (Status kept = writeTaskRequest(m_ctx.folder, m_taskId, dialog.profile()); !kept) {
        status(QStringLiteral("本任务的请求设置保存失败：@1%1@1").arg(q(kept.error())));
        return;
    }
    m_runner->reloadRequest();
    status(QStringLiteral("本任务的请求设置已保存，之后的下载按新的设置读取页面。"));
}

}  // namespace tomewick

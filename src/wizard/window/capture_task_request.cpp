// The wizard's request settings: edited in their own dialog, used by every fetch of the wizard.

#include "dialogs/request_dialog.h"
#include "engine/url.h"
#include "wizard/window/capture_task.h"

namespace tomewick {

void captureTask::onRequestSettings() {
    if (m_busy) {
        return;
    }
    requestSettings dialog(m_ctx, m_request, QString::fromStdString(getDomainFromeUrl(toc(), 1)), this);
    if (dialog.run() == QDialog::Accepted) {
        m_request = dialog.profile();
        setStatus(m_request.empty() ? QStringLiteral("请求设置已清空，页面按程序默认方式读取。")
                                    : QStringLiteral("请求设置已更改，之后的测试按新的设置读取页面；"
                                                     "保存预设网站时一同保存。"));
    }
}

}  // namespace tomewick

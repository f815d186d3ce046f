// The site manager's request settings of one preset.

#include "dialogs/request_dialog.h"
#include "sites/window/web_site_manager.h"
#include "storage/request_store.h"
#include "storage/site_store.h"

namespace tomewick {

void WebSiteManager::onRequestSettings() {
    const std::int64_t id = firstSelectedId();
    if (id == 0 || m_busy) {
        return;
    }
    auto site = loadSite(m_ctx.folder, id);
    if (!site) {
        return;
    }
    const QString name = QString::fromStdString(site->name);
    requestSettings dialog(m_ctx, readPresetRequest(m_ctx.folder, id), QString::fromStdString(site->domain),
                           this);
    if (dialog.run() != QDialog::Accepted) {
        return;
    }
    if (Status kept = writePresetRequest(m_ctx.folder, id, dialog.profile()); !kept) {
        setStatus(QStringLiteral("预设网站“@1%1@1”的请求设置保存失败：%2")
                      .arg(name, QString::fromStdString(kept.error())));
        return;
    }
    setStatus(QStringLiteral("预设网站“@1%1@1”的请求设置已保存。").arg(name));
}

}  // namespace tomewick

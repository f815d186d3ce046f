// The site manager's request settings of one preset.

#include "dialogs/request_dialog.h"
#include "gui/prompter.h"
#include "sites/window/web_site_manager.h"
#include "storage/cookie_store.h"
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

void WebSiteManager::onImportCookies() {
    const std::int64_t id = firstSelectedId();
    if (id == 0 || m_busy) {
        return;
    }
    auto site = loadSite(m_ctx.folder, id);
    if (!site) {
        return;
    }
    const QString file =
        m_ctx.prompter->openFileName(this, QStringLiteral("选择浏览器导出的 cookies.txt"), QString(),
                                     QStringLiteral("Cookie 文件 (*.txt);;所有文件 (*)"));
    if (file.trimmed().isEmpty()) {
        return;
    }
    const QString name = QString::fromStdString(site->name);
    auto count = importCookies(m_ctx.folder, CookieOwner::site(id), file.toStdString());
    if (!count) {
        setStatus(QStringLiteral("预设网站“@1%1@1”的 Cookie 未能导入：%2")
                      .arg(name, QString::fromStdString(count.error())));
        return;
    }
    setStatus(
        QStringLiteral("已为预设网站“@1%1@1”导入@2%2@2个 Cookie（保存在程序文件夹中，只有本用户可读）。")
            .arg(name)
            .arg(*count));
}

void WebSiteManager::onForgetCookies() {
    const std::int64_t id = firstSelectedId();
    if (id == 0 || m_busy) {
        return;
    }
    auto site = loadSite(m_ctx.folder, id);
    if (!site) {
        return;
    }
    const QString name = QString::fromStdString(site->name);
    if (Status gone = forgetCookies(m_ctx.folder, CookieOwner::site(id)); !gone) {
        setStatus(QString::fromStdString(gone.error()));
        return;
    }
    setStatus(QStringLiteral("预设网站“@1%1@1”的 Cookie 已清除。").arg(name));
}

}  // namespace tomewick

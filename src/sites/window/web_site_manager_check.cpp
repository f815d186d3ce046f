// The site manager's 检查: presets checked against their live sites off the window's thread, with the
// progress window, each row's 检查 column showing the result and its time.

#include "dialogs/progress_window.h"
#include "gui/background_job.h"
#include "gui/list_helpers.h"
#include "gui/qt_strings.h"
#include "sites/preset_check.h"
#include "sites/window/web_site_manager.h"

#include <QTreeWidget>

#include <memory>

namespace tomewick {

namespace {

constexpr int kCheckColumn = 3;

const QColor kBrokenColour(200, 0, 0);

}  // namespace

void WebSiteManager::showCheck(QTreeWidgetItem* row, const PresetCheckRecord& check) {
    const bool good = check.result.rfind("正常", 0) == 0;
    // A good check says so briefly; the tooltip holds what it found.
    const QString shown = good ? QStringLiteral("正常") : q(check.result);
    row->setText(kCheckColumn, QStringLiteral("%1（%2）").arg(shown, q(check.checked)));
    row->setToolTip(kCheckColumn, q(check.result) + QStringLiteral("\n检查于 ") + q(check.checked));
    if (good) {
        row->setData(kCheckColumn, Qt::ForegroundRole, QVariant());
    } else {
        row->setForeground(kCheckColumn, kBrokenColour);
    }
}

void WebSiteManager::onCheckWebsites() {
    if (m_busy) {
        return;
    }
    std::vector<std::int64_t> ids;
    for (QTreeWidgetItem* row : selectedRows(ctrl_treeSites)) {
        ids.push_back(rowId(row).toLongLong());
    }
    if (ids.empty()) {
        for (int i = 0; i < ctrl_treeSites->topLevelItemCount(); ++i) {
            ids.push_back(rowId(ctrl_treeSites->topLevelItem(i)).toLongLong());
        }
    }
    if (ids.empty()) {
        setStatus(
            QStringLiteral("没有可检查的预设网站：在新建任务导航窗口中设好规则后按【保存规则】保存，"
                           "或按【导入】读入导出的预设网站文件。"));
        return;
    }
    m_busy = true;
    auto checks = std::make_shared<std::vector<PresetCheck>>();
    PresetCheckPolicy policy;
    policy.timeout = int_timeout;
    policy.tries = 1;
    {
        progressWindow view(m_ctx.prompter, QStringLiteral("检查预设网站"), 0, this);
        view.setAttribute(Qt::WA_DeleteOnClose, false);
        runBackgroundJob(
            &view,
            [folder = m_ctx.folder, ids, policy, checks](ProgressReporter& progress) {
                *checks = checkPresets(folder, ids, policy, &progress);
            },
            [] { return false; });
    }
    m_busy = false;
    const auto stored = loadPresetChecks(m_ctx.folder).valueOr({});
    int broken = 0;
    QStringList lines;
    for (const PresetCheck& check : *checks) {
        if (QTreeWidgetItem* row = findRow(ctrl_treeSites, QString::number(check.siteId))) {
            if (const auto it = stored.find(check.siteId); it != stored.end()) {
                showCheck(row, it->second);
            }
        }
        if (check.broken != CheckStep::None) {
            ++broken;
            lines << QStringLiteral("“@1%1@1”：%2").arg(q(check.name), q(check.result));
        }
    }
    QString text = QStringLiteral("已检查@2%1@2个预设网站，").arg(checks->size());
    text += broken == 0 ? QStringLiteral("全部正常。") : QStringLiteral("@1%1@1个出错：").arg(broken);
    if (checks->size() < ids.size()) {
        text += QStringLiteral("（已停止，还有%1个未检查）").arg(ids.size() - checks->size());
    }
    if (!lines.isEmpty()) {
        text += QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    }
    setStatus(text);
}

}  // namespace tomewick

// The chapter list editor's book name and save folder, storing the task, and the two exports.

#include "editor/window/create_task.h"

#include <QComboBox>
#include <QLineEdit>

#include <filesystem>
#include <system_error>

#include "editor/list_export.h"
#include "editor/task_draft.h"
#include "editor/window/chapter_list_model.h"
#include "gui/app_context.h"
#include "gui/desktop.h"
#include "gui/emphasis.h"
#include "gui/fonts.h"
#include "gui/qt_strings.h"
#include "gui/status_view.h"
#include "storage/settings.h"

namespace tomewick {
namespace fs = std::filesystem;
namespace {

fs::path toPath(const QString& text) {
    return fs::path(text.toStdString());
}

}  // namespace

// ---- book name and save folder ------------------------------------------------------------------------

void createTask::onModifyBookname(bool storing) {
    if (!storing && isChangePath) {
        return;
    }
    const Settings settings = loadSettings(m_ctx.folder);
    const fs::path fallback =
        settings.SavePath.empty() ? m_ctx.folder.downloadDir() : fs::path(settings.SavePath);
    ctrl_entSavePath->setText(q(applySaveFolderRule(ctrl_entSavePath->text().toStdString(),
                                                    ctrl_entBookName->text().toStdString(), fallback)));
}

void createTask::onBrowse() {
    fs::path folder = toPath(ctrl_entSavePath->text());
    while (!folder.empty() && folder.filename().empty() && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    std::error_code ec;
    fs::path start = folder;
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        const fs::path parent = folder.parent_path();
        if (!folder.empty() && fs::is_directory(parent, ec)) {
            const Answer answer = m_ctx.prompter->question(
                this, QStringLiteral("创建文件夹"),
                QStringLiteral("“%1”文件夹不存在，是否要创建？\n").arg(q(folder.filename().string())) +
                    QStringLiteral(
                        "捕获时文件夹不存在会自动创建，此处可设定为其他路径。建议将保存位置设在空文件夹上"));
            if (answer == Answer::Yes && fs::create_directory(folder, ec)) {
                start = folder;
            } else {
                start = parent;
            }
        } else {
            start = m_ctx.folder.downloadDir();
        }
    }
    const QString chosen =
        m_ctx.prompter->existingDirectory(this, QStringLiteral("指定存放位置"), q(start.string()));
    if (chosen.trimmed().isEmpty()) {
        return;
    }
    ctrl_entSavePath->setText(chosen);
    isChangePath = true;
}

// ---- storing and exports ------------------------------------------------------------------------------

void createTask::OK(int start) {
    if (m_model->list().empty()) {
        setStatus(QStringLiteral("未发现有章节链接存在，无法创建任务！"));
        return;
    }
    const std::string name = ctrl_entBookName->text().toStdString();
    if (Status check = checkBookName(name); !check.ok()) {
        setStatus(q(check.error()));
        ctrl_entBookName->setFocus();
        return;
    }
    onModifyBookname(true);
    const Settings settings = loadSettings(m_ctx.folder);
    TaskDraft draft{name, m_url, ctrl_entSavePath->text().toStdString(), m_rules,
                    ctrl_cbbSaveModel->currentIndex()};
    draft.request = m_request.value_or(RequestProfile{});
    draft.status = m_siteFinished ? TaskStatus::Finished : TaskStatus::Ongoing;
    draft.info = bookInfo();
    draft.infoRules = m_infoRules;
    if (draft.info.cover == m_coverUrl) {
        draft.coverBytes = m_coverBytes;
    }
    auto id = storeEditedTask(m_ctx.folder, settings, draft, m_model->list());
    if (!id) {
        setStatus(QStringLiteral("@1任务保存失败@1：%1").arg(q(id.error())));
        return;
    }
    m_isOK = true;
    m_taskId = *id;
    accept();
    // Last: the opener may close the wizard (and with it this window) inside the call.
    if (m_link) {
        m_link->addTaskToMainWindow(*id, start);
    }
}

QString createTask::getExprotFilepath(const QString& extension) {
    const QString filter = extension == QLatin1String("txt")
                               ? QStringLiteral("文本文件 (*.txt);;所有文件 (*.*)")
                               : QStringLiteral("Excel 文档 (*.xls?);;所有文件 (*.*)");
    const QString proposed = ctrl_entBookName->text() + QLatin1Char('.') + extension;
    std::error_code ec;
    const fs::path downloads = m_ctx.folder.downloadDir();
    const QString start =
        fs::is_directory(downloads, ec) ? q((downloads / proposed.toStdString()).string()) : proposed;
    const QString path =
        m_ctx.prompter->saveFileName(this, QStringLiteral("指定导出文件路径"), start, filter);
    return path.trimmed().isEmpty() ? QString() : path;
}

void createTask::reportExport(const QString& path, const QString& done, const std::string& error) {
    if (!error.empty()) {
        setStatus(QStringLiteral("@1导出失败@1：%1").arg(q(error)));
        return;
    }
    const StatusButton open{QStringLiteral("打开"), [path] { openPath(path); },
                            programFont(QStringLiteral("宋体"), 8), COLOR_EMPHA2};
    setStatusContent(ctrl_status, done.arg(path), QPixmap(), QString(), &open);
}

void createTask::onExportToText() {
    if (m_model->list().empty()) {
        return;
    }
    const QString path = getExprotFilepath(QStringLiteral("txt"));
    if (path.isEmpty()) {
        return;
    }
    const Settings settings = loadSettings(m_ctx.folder);
    Status written = exportToText(toPath(path), m_model->list(), m_rules, settings.Code);
    reportExport(path, QStringLiteral("已成功将列表内的章节信息导出到文本文件：@2%1@2"),
                 written.ok() ? "" : written.error());
}

void createTask::onExportToExcel() {
    if (m_model->list().empty()) {
        return;
    }
    const QString path = getExprotFilepath(QStringLiteral("xlsx"));
    if (path.isEmpty()) {
        return;
    }
    std::size_t cut = 0;
    Status written = exportToExcel(toPath(path), m_model->list(), m_rules, &cut);
    QString done = QStringLiteral("已成功将列表内的章节信息导出到Excel 文档：@2%1@2");
    if (cut > 0) {
        done +=
            QStringLiteral("（@1") + QString::number(cut) + QStringLiteral("@1个单元格超过32767字，已截断）");
    }
    reportExport(path, done, written.ok() ? "" : written.error());
}

}  // namespace tomewick

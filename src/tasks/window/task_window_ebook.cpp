// The task window's other e-book format: with the output, the book converted by Calibre as the
// window's choice (from the setting EbookFormat) asks, off the window's thread with the progress window.

#include <QComboBox>
#include <QString>

#include <filesystem>
#include <memory>

#include "dialogs/progress_window.h"
#include "gui/app_context.h"
#include "gui/background_job.h"
#include "gui/qt_strings.h"
#include "gui/tooltip.h"
#include "storage/settings.h"
#include "storage/task_store.h"
#include "tasks/capture_runner.h"
#include "tasks/ebook_convert.h"
#include "tasks/window/task_window.h"

namespace tomewick {

QComboBox* TaskStart::makeEbookFormatBox() {
    ctrl_cbbEbookFormat = new QComboBox;
    ctrl_cbbEbookFormat->setObjectName(QStringLiteral("ctrl_cbbEbookFormat"));
    const bool calibre = findEbookConvert().has_value();
    ctrl_cbbEbookFormat->addItem(QStringLiteral("不另存"));
    for (std::string_view format : STRS_EBOOK_FORMATS) {
        ctrl_cbbEbookFormat->addItem(
            QString::fromLatin1(format.data(), static_cast<int>(format.size())).toUpper() +
            (calibre ? QString() : QStringLiteral("（需安装 calibre）")));
    }
    ctrl_cbbEbookFormat->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const int chosen = loadSettings(m_ctx.folder).EbookFormat;
    ctrl_cbbEbookFormat->setCurrentIndex(chosen > 0 && chosen < ctrl_cbbEbookFormat->count() ? chosen : 0);
    createToolTip(
        ctrl_cbbEbookFormat,
        QStringLiteral("生成输出文件后另存为@1AZW3、MOBI、PDF@1或@1DOCX@1（由 EPUB 经 Calibre 转换）\n"
                       "默认取设置；未安装时请安装软件包 @2calibre@2"),
        [this] { return m_ctx.settings.TipTime; });
    // A whole book already written takes the format at once.
    connect(ctrl_cbbEbookFormat, qOverload<int>(&QComboBox::activated), this, [this] {
        if (!m_runner || m_runner->busy() || !bookWhole()) {
            return;
        }
        const auto task = loadTask(m_ctx.folder, m_taskId);
        if (!task || task->filename.empty()) {
            return;  // not written yet: the format comes with its output
        }
        const QString made = convertEbook(convertsFromOutput(task->saveModel));
        if (!made.isEmpty()) {
            status(made.mid(1));
        }
    });
    return ctrl_cbbEbookFormat;
}

QString TaskStart::convertEbook(bool afterOutput) {
    const int chosen = ctrl_cbbEbookFormat->currentIndex();
    if (chosen <= 0 || chosen > static_cast<int>(STRS_EBOOK_FORMATS.size())) {
        return {};
    }
    const auto task = loadTask(m_ctx.folder, m_taskId);
    if (!task || convertsFromOutput(task->saveModel) != afterOutput) {
        return {};
    }
    const std::string format(STRS_EBOOK_FORMATS[static_cast<std::size_t>(chosen - 1)]);
    if (!findEbookConvert()) {
        return QStringLiteral("\n") + q(std::string(STR_CALIBRE_MISSING));
    }
    auto result = std::make_shared<Result<std::filesystem::path>>(Result<std::filesystem::path>::failure(""));
    progressWindow progress(m_ctx.prompter, QStringLiteral("转换电子书格式"), 0, this);
    progress.setAttribute(Qt::WA_DeleteOnClose, false);
    const std::int64_t id = m_taskId;
    const ProgramFolder folder = m_ctx.folder;
    runBackgroundJob(
        &progress,
        [result, id, folder, format](ProgressReporter& reporter) {
            reporter.open("正在由 EPUB 转换为 " + format + "（Calibre）…", 1);
            *result = convertTaskBook(folder, id, format);
            reporter.close();
        },
        [] { return false; });
    if (!*result) {
        return QStringLiteral("\n电子书格式转换失败：@1%1@1").arg(q(result->error()));
    }
    return QStringLiteral("\n已另存为 %1 电子书：@2%2@2")
        .arg(QString::fromStdString(format).toUpper(), q((*result)->string()));
}

}  // namespace tomewick

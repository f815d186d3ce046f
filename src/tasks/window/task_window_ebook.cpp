// The task window's other e-book format: after the output, the book converted by Calibre as the
// setting EbookFormat asks, off the window's thread with the progress window.

#include <QString>

#include <filesystem>
#include <memory>

#include "dialogs/progress_window.h"
#include "gui/app_context.h"
#include "gui/background_job.h"
#include "gui/qt_strings.h"
#include "storage/settings.h"
#include "storage/task_store.h"
#include "tasks/ebook_convert.h"
#include "tasks/window/task_window.h"

namespace tomewick {

void TaskStart::convertEbook(bool afterOutput) {
    const Settings settings = loadSettings(m_ctx.folder);
    if (settings.EbookFormat <= 0 || settings.EbookFormat > static_cast<int>(STRS_EBOOK_FORMATS.size())) {
        return;
    }
    const auto task = loadTask(m_ctx.folder, m_taskId);
    if (!task || convertsFromOutput(task->saveModel) != afterOutput) {
        return;
    }
    const std::string format(STRS_EBOOK_FORMATS[static_cast<std::size_t>(settings.EbookFormat - 1)]);
    if (!findEbookConvert()) {
        status(q(std::string(STR_CALIBRE_MISSING)));
        return;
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
        status(QStringLiteral("电子书格式转换失败：@1%1@1").arg(q(result->error())));
        return;
    }
    status(QStringLiteral("已另存为 %1 电子书：@2%2@2")
               .arg(QString::fromStdString(format).toUpper(), q((*result)->string())));
}

}  // namespace tomewick

#include "tasks/window/task_window.h"

#include <QLayout>
#include <QScreen>
#include <QSplitter>
#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/app_context.h"
#include "gui/prompter.h"
#include "gui/qt_strings.h"
#include "tasks/capture_runner.h"
#include "tasks/integrity_text.h"
#include "tasks/window/integrity_panel.h"

// The integrity report under the list, and the question before a broken book is written.

namespace tomewick {

void TaskStart::showReport(const IntegrityReport& report) {
    std::vector<std::string> titles;
    titles.reserve(m_runner->rows().size());
    for (const RunnerRow& r : m_runner->rows()) {
        titles.push_back(r.title);
    }
    const bool wasHidden = ctrl_grpReport->isHidden();
    ctrl_grpReport->showReport(report, titles);
    if (wasHidden != ctrl_grpReport->isHidden()) {
        fitReportRoom();
    }
}

void TaskStart::fitReportRoom() {
    // The window grows by the report while it shows, as far as the screen allows, so the chapter list
    // keeps its rows; the splitter shares what is left.
    if (ctrl_grpReport->isHidden()) {
        setFixedHeight(kWindowHeight);
        return;
    }
    const int listHeight = ctrl_splitReport->widget(0)->height();
    const int wanted = ctrl_grpReport->sizeHint().height();
    const QScreen* shown = screen();
    const int room = shown ? shown->availableGeometry().height() - 40 : kWindowHeight;
    setFixedHeight(std::max(kWindowHeight, std::min(kWindowHeight + wanted, room)));
    // Grown downwards the window's foot (the status line, the book's message) could leave the screen.
    if (shown && frameGeometry().bottom() > shown->availableGeometry().bottom()) {
        const int over = frameGeometry().bottom() - shown->availableGeometry().bottom();
        move(x(), std::max(shown->availableGeometry().top(), y() - over));
    }
    layout()->activate();  // the splitter at its new height before it is shared out
    ctrl_splitReport->setSizes({listHeight, ctrl_splitReport->height() - listHeight});
}

bool TaskStart::confirmOutput(const IntegrityReport& report) {
    showReport(report);
    if (!m_ctx.prompter) {
        return false;
    }
    std::vector<std::string> titles;
    for (const RunnerRow& r : m_runner->rows()) {
        titles.push_back(r.title);
    }
    QStringList lines;
    constexpr int kShown = 8;
    int listed = 0, more = 0;
    for (const ReportLine& line : integrityReportLines(report, titles)) {
        if (line.kind == ReportLineKind::Retried) {
            continue;
        }
        if (listed < kShown) {
            lines << QStringLiteral("  ") + q(line.text);
            ++listed;
        } else {
            ++more;
        }
    }
    if (more > 0) {
        lines << QStringLiteral("  ……另有%1条").arg(more);
    }
    const QString text = q(integritySummary(report)) + QStringLiteral("\n") + lines.join(QLatin1Char('\n')) +
                         QStringLiteral(
                             "\n\n有%1个章节需要重新捕获，是否仍然生成输出文件？\n"
                             "【是】仍然生成输出文件；\n"
                             "【否】暂不生成，可点击“重新捕获这些章节”重新下载。")
                             .arg(report.toRecapture().size());
    return m_ctx.prompter->question(this, QStringLiteral("完整性检查"), text) == Answer::Yes;
}

}  // namespace tomewick

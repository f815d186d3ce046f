#pragma once

// The task window's integrity report: one line per chapter the check names (missing, refused with the
// reason, a copy of another, suspiciously short, a gap in the numbering, captured after refusals), a
// summary, the one-click "重新捕获这些章节" for the chapters to capture again, and "保留这些章节" for
// the refused ones to be kept with the text they were refused with.

#include <QGroupBox>

#include <cstdint>
#include <string>
#include <vector>

#include "tasks/chapter_checks.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace tomewick {

class IntegrityPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit IntegrityPanel(QWidget* parent = nullptr);

    // Shows the report (`titles` are the chapter titles by row); hidden when it names nothing.
    void showReport(const IntegrityReport& report, const std::vector<std::string>& titles);
    // Rows to capture again, ascending.
    const std::vector<std::size_t>& recaptureRows() const { return m_recapture; }
    // The buttons follow whether a pass may start.
    void setRecaptureEnabled(bool enabled);

signals:
    void recaptureRequested();
    void keepRequested();
    void chapterChosen(int row);  // a line was double-clicked

private:
    void initUI();

    std::vector<std::size_t> m_recapture;
    std::size_t m_keepable = 0;
    bool m_canStart = true;
    QLabel* ctrl_lblSummary = nullptr;
    QTreeWidget* ctrl_treeReport = nullptr;
    QPushButton* ctrl_btnRecapture = nullptr;
    QPushButton* ctrl_btnKeepListed = nullptr;
};

}  // namespace tomewick

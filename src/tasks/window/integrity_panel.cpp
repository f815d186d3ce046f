#include "tasks/window/integrity_panel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/list_helpers.h"
#include "gui/qt_strings.h"
#include "tasks/integrity_text.h"

namespace tomewick {

namespace {

QString kindText(ReportLineKind kind) {
    switch (kind) {
        case ReportLineKind::Missing:
            return QStringLiteral("缺失");
        case ReportLineKind::Rejected:
            return QStringLiteral("拒收");
        case ReportLineKind::Duplicated:
            return QStringLiteral("重复");
        case ReportLineKind::Short:
            return QStringLiteral("过短");
        case ReportLineKind::Gap:
            return QStringLiteral("缺号");
        case ReportLineKind::Retried:
            return QStringLiteral("重试");
        case ReportLineKind::Kept:
            return QStringLiteral("保留");
        case ReportLineKind::Illustration:
            return QStringLiteral("插图");
    }
    return {};
}

}  // namespace

IntegrityPanel::IntegrityPanel(QWidget* parent) : QGroupBox(QStringLiteral("完整性检查"), parent) {
    initUI();
}

void IntegrityPanel::initUI() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    auto* top = new QHBoxLayout;
    ctrl_lblSummary = new QLabel;
    ctrl_lblSummary->setWordWrap(true);
    top->addWidget(ctrl_lblSummary, 1);
    ctrl_btnRecapture = new QPushButton(QStringLiteral("重新捕获这些章节"));
    ctrl_btnRecapture->setAutoDefault(false);
    top->addWidget(ctrl_btnRecapture);
    ctrl_btnKeepListed = new QPushButton(QStringLiteral("保留这些章节"));
    ctrl_btnKeepListed->setAutoDefault(false);
    ctrl_btnKeepListed->setToolTip(
        QStringLiteral("拒收的章节按拒收时的内容保留（多个章节返回的相同内容除外）"));
    top->addWidget(ctrl_btnKeepListed);
    layout->addLayout(top);
    ctrl_treeReport = new QTreeWidget;
    ctrl_treeReport->setRootIsDecorated(false);
    ctrl_treeReport->setUniformRowHeights(true);
    ctrl_treeReport->setSelectionMode(QAbstractItemView::SingleSelection);
    setColumns(ctrl_treeReport,
               {QStringLiteral("序号"), QStringLiteral("类别"), QStringLiteral("章节与说明")}, {50, 50, 600},
               18);
    ctrl_treeReport->setMinimumHeight(3 * 18 + ctrl_treeReport->header()->sizeHint().height() + 4);
    layout->addWidget(ctrl_treeReport);

    setObjectName(QStringLiteral("ctrl_grpReport"));
    ctrl_lblSummary->setObjectName(QStringLiteral("ctrl_lblSummary"));
    ctrl_treeReport->setObjectName(QStringLiteral("ctrl_treeReport"));
    ctrl_btnRecapture->setObjectName(QStringLiteral("ctrl_btnRecapture"));
    ctrl_btnKeepListed->setObjectName(QStringLiteral("ctrl_btnKeepListed"));

    connect(ctrl_btnRecapture, &QPushButton::clicked, this, [this] { emit recaptureRequested(); });
    connect(ctrl_btnKeepListed, &QPushButton::clicked, this, [this] { emit keepRequested(); });
    connect(ctrl_treeReport, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        if (item) {
            emit chapterChosen(rowId(item).toInt());
        }
    });
    setVisible(false);
}

void IntegrityPanel::showReport(const IntegrityReport& report, const std::vector<std::string>& titles) {
    const std::vector<ReportLine> lines = integrityReportLines(report, titles);
    m_recapture.clear();
    for (auto index : report.toRecapture()) {
        m_recapture.push_back(static_cast<std::size_t>(index));
    }
    m_keepable = report.keepable().size();
    ctrl_treeReport->clear();
    QList<QTreeWidgetItem*> items;
    for (const ReportLine& line : lines) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, QString::number(line.index + 1));
        item->setText(1, kindText(line.kind));
        item->setText(2, q(line.text));
        setRowId(item, QString::number(line.index));
        stripeRow(item, static_cast<int>(items.size()), false, 3);
        items.push_back(item);
    }
    ctrl_treeReport->addTopLevelItems(items);
    QString summary = q(integritySummary(report));
    if (!m_recapture.empty()) {
        summary += QStringLiteral("。需重新捕获%1章").arg(m_recapture.size());
    }
    ctrl_lblSummary->setText(summary);
    setRecaptureEnabled(m_canStart);
    setVisible(!lines.empty());
}

void IntegrityPanel::setRecaptureEnabled(bool enabled) {
    m_canStart = enabled;
    ctrl_btnRecapture->setEnabled(enabled && !m_recapture.empty());
    ctrl_btnKeepListed->setEnabled(enabled && m_keepable > 0);
}

}  // namespace tomewick

#include "editor/window/chapter_index_format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editor/chapter_list.h"
#include "gui/prompter.h"
#include "gui/tooltip.h"
#include "gui/window_placement.h"

namespace tomewick {

chapterIndexFormat::chapterIndexFormat(Prompter* prompter, std::function<int()> tipSeconds, QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_tipSeconds(std::move(tipSeconds)) {
    setObjectName(QStringLiteral("chapterIndexFormat"));
    setWindowTitle(QStringLiteral("章节号格式"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT);
    centreOverParent(this, size(), QPoint(250, 100));
    initUI();
}

void chapterIndexFormat::initUI() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("章节号格式"), this));
    ctrl_cmbFormat = new QComboBox(this);
    ctrl_cmbFormat->setObjectName(QStringLiteral("ctrl_cmbFormat"));
    ctrl_cmbFormat->setEditable(true);
    ctrl_cmbFormat->addItems({QStringLiteral("第1章"), QStringLiteral("第一章"), QStringLiteral("第壹章"),
                              QStringLiteral("第1节")});
    ctrl_cmbFormat->setCurrentIndex(0);
    ctrl_cmbFormat->setMinimumContentsLength(20);
    row1->addWidget(ctrl_cmbFormat, 1);
    layout->addLayout(row1);

    auto* row2 = new QHBoxLayout;
    ctrl_chkClear = new QCheckBox(QStringLiteral("清除原章节号"), this);
    ctrl_chkClear->setObjectName(QStringLiteral("ctrl_chkClear"));
    ctrl_chkClear->setChecked(true);
    ctrl_chkZero = new QCheckBox(QStringLiteral("章节号前补0对齐"), this);
    ctrl_chkZero->setObjectName(QStringLiteral("ctrl_chkZero"));
    row2->addWidget(ctrl_chkClear);
    row2->addWidget(ctrl_chkZero);
    layout->addLayout(row2);

    auto* row3 = new QHBoxLayout;
    row3->setSpacing(4);
    row3->addWidget(new QLabel(QStringLiteral("起始号"), this));
    ctrl_spbIndexStart = new QSpinBox(this);
    ctrl_spbIndexStart->setObjectName(QStringLiteral("ctrl_spbIndexStart"));
    ctrl_spbIndexStart->setRange(0, 99999);
    ctrl_spbIndexStart->setValue(int_start);
    row3->addWidget(ctrl_spbIndexStart, 1);
    ctrl_btnOK = new QPushButton(QStringLiteral("确定"), this);
    ctrl_btnOK->setObjectName(QStringLiteral("ctrl_btnOK"));
    ctrl_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    ctrl_btnCancel->setObjectName(QStringLiteral("ctrl_btnCancel"));
    const int width = fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8 + 12;
    for (QPushButton* button : {ctrl_btnOK, ctrl_btnCancel}) {
        button->setFixedWidth(width);
        button->setAutoDefault(false);
        row3->addWidget(button);
    }
    layout->addLayout(row3);

    createToolTip(ctrl_cmbFormat,
                  QStringLiteral("设定章节号@1表达式@1，表达式关键在于@2章节号数@2部分\n"
                                 "表达式中至少要存在下列其中一个字符\n"
                                 "@1 1 @1：章节号用阿拉伯数字表示\n"
                                 " @1一@1：章节号用中文表示\n"
                                 " @1壹@1：章节号用大写中文表示"),
                  m_tipSeconds);
    createToolTip(ctrl_spbIndexStart,
                  QStringLiteral("第一个章节的@1章节号@1，默认从@21@2开始\n序章、楔子等可设为@20@2"),
                  m_tipSeconds);
    createToolTip(ctrl_chkClear, QStringLiteral("若章节标题中存在章节号则先删除"), m_tipSeconds);
    createToolTip(ctrl_chkZero,
                  QStringLiteral("在选用阿拉伯章节号时前面自动@1补0@1\n即表达式中有 @11@1 字符时才生效"),
                  m_tipSeconds);

    connect(ctrl_btnOK, &QPushButton::clicked, this, &chapterIndexFormat::onOK);
    connect(ctrl_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void chapterIndexFormat::onOK() {
    const QString pattern = ctrl_cmbFormat->currentText();
    if (Status check = checkNumberPattern(pattern.toStdString()); !check.ok()) {
        m_prompter->error(this, QStringLiteral("章节号格式设置"), QString::fromStdString(check.error()));
        return;
    }
    m_isOK = true;
    str_text = pattern;
    int_clear = ctrl_chkClear->isChecked() ? 1 : 0;
    int_zero = ctrl_chkZero->isChecked() ? 1 : 0;
    int_start = ctrl_spbIndexStart->value();
    accept();
}

}  // namespace tomewick

#include "dialogs/progress_window.h"

#include "gui/fonts.h"
#include "gui/prompter.h"
#include "gui/qt_strings.h"
#include "gui/window_placement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tomewick {

progressWindow::progressWindow(Prompter* prompter, const QString& title, int count, QWidget* parent, int bars)
    : QDialog(parent), m_prompter(prompter), m_count(count) {
    setWindowTitle(title);
    setModal(true);
    initUI(bars == 2 ? 2 : 1);
}

void progressWindow::initUI(int bars) {
    const int height = bars == 2 ? 118 : 75;
    if (parentWidget()) {
        setFixedSize(352, height + 2);
        centreOverParent(this, QSize(350, height));
    } else {
        setFixedSize(350, height);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setSpacing(1);
    auto makeLabel = [this] {
        auto* l = new QLabel(this);
        l->setFont(programFont(QStringLiteral("宋体"), 11));
        l->setStyleSheet(QStringLiteral("color:purple;"));
        l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        return l;
    };
    auto makeBar = [this] {
        auto* b = new QProgressBar(this);
        b->setRange(0, INT_BAR_MAX);
        b->setValue(0);
        b->setTextVisible(false);
        b->setFixedHeight(14);
        return b;
    };
    ctrl_label1 = makeLabel();
    ctrl_label1->setObjectName(QStringLiteral("ctrl_label1"));
    ctrl_bar1 = makeBar();
    ctrl_bar1->setObjectName(QStringLiteral("ctrl_bar1"));
    layout->addWidget(ctrl_label1);
    layout->addWidget(ctrl_bar1);
    if (bars == 2) {
        ctrl_label2 = makeLabel();
        ctrl_label2->setObjectName(QStringLiteral("ctrl_label2"));
        ctrl_bar2 = makeBar();
        ctrl_bar2->setObjectName(QStringLiteral("ctrl_bar2"));
        layout->addWidget(ctrl_label2);
        layout->addWidget(ctrl_bar2);
    }
    auto* row = new QHBoxLayout;
    ctrl_btnCancel = new QPushButton(QStringLiteral("  取消  "), this);
    ctrl_btnCancel->setObjectName(QStringLiteral("ctrl_btnCancel"));
    ctrl_btnCancel->setAutoDefault(false);
    connect(ctrl_btnCancel, &QPushButton::clicked, this, &progressWindow::onCancel);
    row->addStretch(1);
    row->addWidget(ctrl_btnCancel);
    row->addStretch(1);
    layout->addLayout(row);
}

void progressWindow::updateBar(QProgressBar* bar, QLabel* label, int index, const QString& text) {
    if (!m_go || !bar) {
        return;
    }
    // With no steps there is nothing to measure: the bar stays and the text is shown alone.
    if (m_count > 0) {
        bar->setValue(static_cast<int>(static_cast<double>(index) / m_count * INT_BAR_MAX));
    }
    if (!text.isEmpty()) {
        if (m_count > 0) {
            const double pct = static_cast<double>(index) / m_count * 100.0;
            label->setText(QString::number(pct, 'f', 2) + QStringLiteral("% ") + text);
        } else {
            label->setText(text);
        }
    }
    QCoreApplication::processEvents();
}

void progressWindow::progressUpdate1(int index, const QString& text) {
    updateBar(ctrl_bar1, ctrl_label1, index, text);
}

void progressWindow::progressUpdate2(int index, const QString& text) {
    updateBar(ctrl_bar2, ctrl_label2, index, text);
}

void progressWindow::open(std::string_view title, int steps) {
    if (!title.empty()) {
        setWindowTitle(q(title));
    }
    m_count = steps;
    m_go = true;
    m_shown = true;
    show();
    QCoreApplication::processEvents();
}

void progressWindow::update(int step, std::string_view text) {
    progressUpdate1(step, q(text));
}

void progressWindow::close() {
    m_shown = false;
    m_closing = true;
    QDialog::close();
    m_closing = false;
}

bool progressWindow::askCancel() {
    return m_prompter->question(this, QStringLiteral("操作中止"), QStringLiteral("是否中止当前操作?")) ==
           Answer::Yes;
}

void progressWindow::onCancel() {
    if (!m_go || !askCancel()) {
        return;
    }
    m_go = false;
    close();
}

void progressWindow::closeEvent(QCloseEvent* event) {
    if (m_closing || !m_go) {
        QDialog::closeEvent(event);
        return;
    }
    // The window frame: the same question as the Cancel button.
    if (!askCancel()) {
        event->ignore();
        return;
    }
    m_go = false;
    m_shown = false;
    QDialog::closeEvent(event);
}

void progressWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (m_go && isVisible()) {
            onCancel();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void progressWindow::reject() {
    if (m_closing || !m_go) {
        QDialog::reject();
        return;
    }
    onCancel();
}

}  // namespace tomewick

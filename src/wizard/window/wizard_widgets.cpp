#include "wizard/window/wizard_widgets.h"

#include "engine/constants.h"
#include "wizard/window/capture_task_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace tomewick {

int charsWidth(const QWidget* widget, int chars) {
    return QFontMetrics(widget->font()).averageCharWidth() * chars + 24;
}

QComboBox* makeCombo(QWidget* parent, const QString& name, const QStringList& items, bool editable,
                     int chars) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(editable);
    combo->addItems(items);
    if (chars > 0) {
        combo->setFixedWidth(charsWidth(combo, chars));
    }
    return combo;
}

QGroupBox* makeGroup(QWidget* parent, const QString& title, const QString& color) {
    auto* group = new QGroupBox(title, parent);
    group->setStyleSheet(QStringLiteral("QGroupBox::title { color: %1; }").arg(color));
    return group;
}

QHBoxLayout* makePagingRow(QWidget* parent, const QString& kind, QSpinBox* count, PagingRow& row) {
    auto* layout = new QHBoxLayout;
    row.check = new QCheckBox(QStringLiteral("存在分页"), parent);
    row.check->setObjectName(QStringLiteral("ctrl_chk%1Page").arg(kind));
    layout->addWidget(row.check);
    layout->addWidget(makeLabel(parent, QStringLiteral("链接变化方式")));
    row.model = makeCombo(parent, QStringLiteral("ctrl_cbb%1PageModel").arg(kind),
                          toStringList(STRS_COMBOBOX_PAGES_MODEL), false, 12);
    layout->addWidget(row.model);
    layout->addWidget(makeLabel(parent, QStringLiteral("分页总数")));
    count->setFixedWidth(charsWidth(count, 5));
    layout->addWidget(count);
    layout->addWidget(makeLabel(parent, QStringLiteral("插入链接部分")));
    row.part = makeCombo(parent, QStringLiteral("ctrl_cbb%1PageUrl").arg(kind),
                         wizard_texts::STRS_COMBOBOX_PAGE_PARTS, true);
    row.part->setMinimumWidth(charsWidth(row.part, 10));
    layout->addWidget(row.part, 1);
    return layout;
}

QWidget* makeSeparator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QString& color) {
    auto* label = new QLabel(text, parent);
    if (!color.isEmpty()) {
        label->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    }
    return label;
}

}  // namespace tomewick

namespace tomewick {

ArrowRangeSpinBox::ArrowRangeSpinBox(QWidget* parent, int arrowMin, int arrowMax)
    : QSpinBox(parent), m_arrowMin(arrowMin), m_arrowMax(arrowMax) {
    setRange(-9999, 9999);
}

void ArrowRangeSpinBox::stepBy(int steps) {
    setValue(std::clamp(value() + steps, m_arrowMin, m_arrowMax));
}

QAbstractSpinBox::StepEnabled ArrowRangeSpinBox::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (value() < m_arrowMax) {
        enabled |= StepUpEnabled;
    }
    if (value() > m_arrowMin) {
        enabled |= StepDownEnabled;
    }
    return enabled;
}

}  // namespace tomewick

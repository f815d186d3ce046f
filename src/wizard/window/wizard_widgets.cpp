#include "wizard/window/wizard_widgets.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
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

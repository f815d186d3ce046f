#include "wizard/window/wizard_widgets.h"

#include "engine/constants.h"
#include "wizard/window/capture_task_texts.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace tomewick {

void showEntriesWhole(QComboBox* box, bool closedFits) {
    const QFontMetrics metrics(box->font());
    int widest = 0;
    for (int i = 0; i < box->count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)));
        box->setItemData(i, box->itemText(i), Qt::ToolTipRole);
    }
    // Room for the frame, the arrow and the list's own margins.
    const int chrome = box->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4 * metrics.averageCharWidth();
    box->view()->setTextElideMode(Qt::ElideNone);
    box->view()->setMinimumWidth(widest + chrome);
    if (closedFits) {
        box->setMinimumWidth(std::max(box->minimumWidth(), widest + chrome));
    }
}

void widenToEntries(QComboBox* box) {
    // The list's own measure of its widest entry with the frame and the arrow.
    const QComboBox::SizeAdjustPolicy policy = box->sizeAdjustPolicy();
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const int fits = box->sizeHint().width();
    box->setSizeAdjustPolicy(policy);
    if (box->maximumWidth() < fits) {
        box->setFixedWidth(fits);
    }
}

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
    widenToEntries(row.model);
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

QGroupBox* makeCommonRulesFrame(QWidget* parent, const QString& kind, const QString& label,
                                const QStringList& rules, const QString& codeLabel, const QStringList& codes,
                                int codeChars, const QIcon& sourceIcon, CommonRulesRow& row) {
    auto* frame = makeGroup(parent, QStringLiteral("常用规则（快速选用）"), QStringLiteral("green"));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(makeLabel(frame, label));
    row.rules = makeCombo(frame, QStringLiteral("ctrl_cbb%1Rules").arg(kind), rules, false);
    // Sized by its longest entry the list would make the page wider than the window and push the
    // frames' right edges and the note's scroll bar out of sight: it takes the row's room, and its
    // open list shows every entry whole.
    row.rules->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    row.rules->setMinimumContentsLength(12);
    showEntriesWhole(row.rules, false);
    row.rules->setCurrentIndex(-1);
    layout->addWidget(row.rules, 1);
    row.suggest = new QPushButton(QStringLiteral("自动识别"), frame);
    row.suggest->setObjectName(QStringLiteral("ctrl_btn%1Suggest").arg(kind));
    row.suggest->setStyleSheet(QStringLiteral("QPushButton:enabled { color: green; }"));
    row.suggest->setFixedWidth(charsWidth(row.suggest, 8));
    row.suggest->setAutoDefault(false);
    layout->addWidget(row.suggest);
    layout->addWidget(makeLabel(frame, codeLabel));
    row.code = makeCombo(frame, QStringLiteral("ctrl_cbb%1Code").arg(kind), codes, true, codeChars);
    layout->addWidget(row.code);
    row.source = new QPushButton(sourceIcon, QStringLiteral(" 原代码"), frame);
    row.source->setObjectName(QStringLiteral("ctrl_btn%1Source").arg(kind));
    row.source->setStyleSheet(QStringLiteral("QPushButton:enabled { color: purple; }"));
    row.source->setFixedWidth(65);
    row.source->setAutoDefault(false);
    layout->addWidget(row.source);
    return frame;
}

QHBoxLayout* makeTagRuleRow(QWidget* parent, const QString& kind, const QStringList& models,
                            TagRuleRow& row) {
    auto* layout = new QHBoxLayout;
    layout->addWidget(makeLabel(parent, QStringLiteral("方式")));
    row.model = makeCombo(parent, QStringLiteral("ctrl_cbb%1Model").arg(kind), models, false, 13);
    row.model->setCurrentIndex(3);
    // Thirteen average characters cut "标签名+属性+值": the chosen model stays readable.
    int widest = 0;
    for (const QString& model : models) {
        widest = std::max(widest, QFontMetrics(row.model->font()).horizontalAdvance(model));
    }
    row.model->setFixedWidth(std::max(charsWidth(row.model, 13), widest + 32));
    layout->addWidget(row.model);
    layout->addWidget(makeLabel(parent, QStringLiteral("标签名")));
    row.tag = makeCombo(parent, QStringLiteral("ctrl_cbb%1TagName").arg(kind),
                        wizard_texts::STRS_COMBOBOX_NAMES, true, 7);
    row.tag->setCurrentText(QString());
    layout->addWidget(row.tag);
    layout->addWidget(makeLabel(parent, QStringLiteral("属性名")));
    row.attr = makeCombo(parent, QStringLiteral("ctrl_cbb%1AttrName").arg(kind),
                         wizard_texts::STRS_COMBOBOX_ATTRIBUTES, true, 7);
    row.attr->setCurrentText(QString());
    layout->addWidget(row.attr);
    layout->addWidget(makeLabel(parent, QStringLiteral("值")));
    row.value = new QLineEdit(parent);
    row.value->setObjectName(QStringLiteral("ctrl_entry%1Value").arg(kind));
    layout->addWidget(row.value, 1);
    return layout;
}

void enableTagRuleFields(int model, QWidget* tag, QWidget* attr, QWidget* value, QWidget* regular) {
    tag->setEnabled(model == 0 || model == 3);
    attr->setEnabled(model >= 1 && model <= 3);
    value->setEnabled(model >= 2);
    if (regular) {
        regular->setEnabled(model >= 2);
    }
}

void fillPickedTag(const TagRuleRow& row, int model, const QString& name, const QString& attribute,
                   const QString& value) {
    if (model >= 0 && model < row.model->count()) {
        row.model->setCurrentIndex(model);
    }
    if (model == 0) {
        row.tag->setCurrentText(name);
    } else if (model == 1) {
        row.attr->setCurrentText(attribute);
    } else if (model == 2) {
        row.attr->setCurrentText(attribute);
        row.value->setText(value);
    } else {
        row.tag->setCurrentText(name);
        row.attr->setCurrentText(attribute);
        row.value->setText(value);
    }
}

void selectCode(QComboBox* box, const QString& code, int emptyIndex) {
    if (code.isEmpty() && emptyIndex >= 0) {
        box->setCurrentIndex(emptyIndex);
        return;
    }
    const int index = box->findText(code.toUpper());
    if (index >= 0) {
        box->setCurrentIndex(index);
    } else {
        box->setCurrentText(code);  // a detected name outside the list stays usable
    }
}

QPushButton* makeTestButton(QWidget* parent, const QString& name, int chars) {
    auto* button = new QPushButton(QStringLiteral("测试"), parent);
    button->setObjectName(name);
    // Coloured only while it can be pressed: a disabled button must look disabled.
    button->setStyleSheet(QStringLiteral("QPushButton:enabled { color: red; }"));
    button->setFixedWidth(charsWidth(button, chars));
    button->setAutoDefault(false);
    return button;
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

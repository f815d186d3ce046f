#pragma once

// Small builders the wizard's pages share: named controls sized in characters, titled frames.

#include <QString>
#include <QStringList>

#include <string_view>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QWidget;

namespace tomewick {

// Width of `chars` average characters of the widget's font, as the layouts size fields.
int charsWidth(const QWidget* widget, int chars);
// A list offering `items`; editable or read-only; `chars` 0 leaves the width to the layout.
QComboBox* makeCombo(QWidget* parent, const QString& name, const QStringList& items, bool editable,
                     int chars = 0);
// A frame with a coloured title ("red", "green").
QGroupBox* makeGroup(QWidget* parent, const QString& title, const QString& color);
QLabel* makeLabel(QWidget* parent, const QString& text, const QString& color = {});
// The paging row of a rule: "存在分页", "链接变化方式", "分页总数" (the given box) and "插入链接部分";
// the controls are named ctrl_chk<kind>Page, ctrl_cbb<kind>PageModel and ctrl_cbb<kind>PageUrl.
struct PagingRow {
    QCheckBox* check = nullptr;
    QComboBox* model = nullptr;
    QComboBox* part = nullptr;
};
QHBoxLayout* makePagingRow(QWidget* parent, const QString& kind, QSpinBox* count, PagingRow& row);
// A sunken horizontal line between rows.
QWidget* makeSeparator(QWidget* parent);
// std::string_view lists of the engine's constants as Qt text lists.
template <class List>
QStringList toStringList(const List& list) {
    QStringList out;
    for (std::string_view item : list) {
        out << QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size()));
    }
    return out;
}
inline std::string ss(const QString& text) {
    return text.toStdString();
}

}  // namespace tomewick

#include <QSpinBox>

namespace tomewick {

// A count box whose arrows stay within [arrowMin, arrowMax] while typing may go beyond; the owner
// brings typed values into range when the box loses the focus.
class ArrowRangeSpinBox : public QSpinBox {
public:
    ArrowRangeSpinBox(QWidget* parent, int arrowMin, int arrowMax);
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_arrowMin, m_arrowMax;
};

}  // namespace tomewick

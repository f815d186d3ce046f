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
class QIcon;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tomewick {

// Width of `chars` average characters of the widget's font, as the layouts size fields.
int charsWidth(const QWidget* widget, int chars);
// A list offering `items`; editable or read-only; `chars` 0 leaves the width to the layout.
QComboBox* makeCombo(QWidget* parent, const QString& name, const QStringList& items, bool editable,
                     int chars = 0);
// Every entry shown whole: the open list as wide as its longest entry, not cut in the middle, each
// entry's full text as its tooltip; with `closedFits` the closed box is wide enough for it too.
void showEntriesWhole(QComboBox* box, bool closedFits);
// A fixed-width list widened, when it must be, to show its widest entry whole.
void widenToEntries(QComboBox* box);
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
// The quick-choice frame of a rule page: label `label`, the read-only list of common rules (nothing
// chosen, it stretches), "自动识别", label `codeLabel` with the editable encoding list of width
// `codeChars`, and " 原代码". Controls are named ctrl_cbb<kind>Rules, ctrl_btn<kind>Suggest,
// ctrl_cbb<kind>Code and ctrl_btn<kind>Source.
struct CommonRulesRow {
    QComboBox* rules = nullptr;
    QPushButton* suggest = nullptr;
    QComboBox* code = nullptr;
    QPushButton* source = nullptr;
};
QGroupBox* makeCommonRulesFrame(QWidget* parent, const QString& kind, const QString& label,
                                const QStringList& rules, const QString& codeLabel, const QStringList& codes,
                                int codeChars, const QIcon& sourceIcon, CommonRulesRow& row);
// The first row of a tag rule: "方式" (the given models, width 13, "标签名+属性+值" chosen), "标签名",
// "属性名" (width 7, empty) and "值" (stretches). Controls are named ctrl_cbb<kind>Model,
// ctrl_cbb<kind>TagName, ctrl_cbb<kind>AttrName and ctrl_entry<kind>Value.
struct TagRuleRow {
    QComboBox* model = nullptr;
    QComboBox* tag = nullptr;
    QComboBox* attr = nullptr;
    QLineEdit* value = nullptr;
};
QHBoxLayout* makeTagRuleRow(QWidget* parent, const QString& kind, const QStringList& models, TagRuleRow& row);
// Enables the fields a tag-rule model reads: the tag name for 0 and 3, the attribute for 1-3, the
// value (and `regular`, when given) from 2 on.
void enableTagRuleFields(int model, QWidget* tag, QWidget* attr, QWidget* value, QWidget* regular = nullptr);
// Fills a tag rule from the source viewer's pick: model 0 sets the tag name, 1 the attribute name, 2
// attribute name and value, any other all three; fields not named keep their text.
void fillPickedTag(const TagRuleRow& row, int model, const QString& name, const QString& attribute,
                   const QString& value);
// Chooses a stored encoding in an encoding list: its entry (matched in upper case), the name as typed
// when the list has none, and entry `emptyIndex` (when not -1) for an empty name.
void selectCode(QComboBox* box, const QString& code, int emptyIndex);
// A page's "测试" button: red, `chars` wide, not taking Enter.
QPushButton* makeTestButton(QWidget* parent, const QString& name, int chars);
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

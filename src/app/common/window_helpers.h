#pragma once

// The conventions every window shares: the status line with "@1"/"@2" emphasis, tooltips that vanish
// after the user's tooltip time, striped lists, images by name, and handing things to the desktop.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTextEdit>

#include <filesystem>
#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QTimer;

namespace tomewick {

inline const QColor COLOR_EMPHA1 = QColor(Qt::red);
inline const QColor COLOR_EMPHA2 = QColor(Qt::blue);
inline const QColor COLOR_STRIPE = QColor(0xEE, 0xEE, 0xEE);  // "#EEEEEE"

// The images held inside the program (program icon, logo, note image); call once at start.
void initEmbeddedResources();

// ---- fonts ----------------------------------------------------------------------------------------

// Registers fall-backs so "宋体" and "黑体" asked for by name find an installed CJK font (Noto Serif/Sans
// CJK SC) and no Chinese text shows as boxes. Call once after the QApplication exists.
void installFontFallbacks();
// "宋体" (serif) or "黑体" (sans) at a point size, with the fall-backs in place.
QFont programFont(const QString& family, int pointSize, bool bold = false);

// ---- emphasis markup ------------------------------------------------------------------------------

struct EmphasisRun {
    QString text;
    int style = 0;  // 0 plain, 1 red (Empha1), 2 blue (Empha2)
};
// Splits text at "@1…@1" / "@2…@2" spans (shortest, at least one character, first found wins).
// In a status line a span may cross line breaks; with `singleLine` (tooltips) it may not.
std::vector<EmphasisRun> parseEmphasis(const QString& text, bool singleLine = false);
// The text with complete spans' markers removed (what the user reads).
QString stripEmphasis(const QString& text, bool singleLine = false);

// ---- status line ----------------------------------------------------------------------------------

// A read-only text area that shows one message at a time and can hold small clickable "buttons"
// (drawn as framed anchors; a click runs their action).
class StatusView : public QTextEdit {
    Q_OBJECT
public:
    explicit StatusView(QWidget* parent = nullptr);
    // Appends a small button at the end; `font` and `color` style its label.
    void appendButton(const QString& label, std::function<void()> action, const QFont& font,
                      const QColor& color = QColor(Qt::black));
    // Removes every button action (the text is cleared by the caller).
    void clearButtons();
    // Runs the action of the button with that label, as a click would; false when there is none.
    bool clickButton(const QString& label);
    QStringList buttonLabels() const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Button {
        QString label;
        std::function<void()> action;
    };
    std::vector<Button> m_buttons;
};

// A status line as the windows use it: read-only, `lines` lines high, on the button colour, raised.
StatusView* makeStatusLine(QWidget* parent, int lines = 2, int pointSize = 9);

// An embedded control in a message: a small button label with its action.
struct StatusButton {
    QString label;
    std::function<void()> action;
    QFont font;
    QColor color = QColor(Qt::black);
};

// Writes a message: cleared first when `cleare`, then `text` with markup, then the image (if any) or
// the button (if any, and the view is a StatusView), then `text2` with markup. Stays read-only.
void setStatusContent(QTextEdit* view, const QString& text, const QPixmap& image = QPixmap(),
                      const QString& text2 = QString(), const StatusButton* button = nullptr,
                      bool cleare = true);
// Appends text with markup at the end of a view (no clearing).
void appendEmphasis(QTextEdit* view, const QString& text, bool singleLine = false);

// ---- tooltips ---------------------------------------------------------------------------------------

// One per widget: shown when the pointer enters, hidden when it leaves, gone after the display time.
class ToolTip : public QObject {
    Q_OBJECT
public:
    // `seconds` is read at each entry so a changed tooltip time applies at once.
    ToolTip(QWidget* widget, QWidget* parent, std::function<int()> seconds, const QString& text);
    void setTime(int milliseconds) { m_time = milliseconds; }
    int time() const { return m_time; }
    void setText(const QString& text) { m_text = text; }
    const QString& text() const { return m_text; }
    void showtip(const QString& text);
    void hidetip();
    // The tip window while it is shown (tests look at it).
    QWidget* tipWindow() const { return m_tip; }
    // Size of the tip for a text: width from the longest line's real length and the marker count.
    static QSize tipSize(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_widget;
    QWidget* m_parent;
    std::function<int()> m_seconds;
    QString m_text;
    int m_time = 8000;
    QPointer<QWidget> m_tip;
    QTimer* m_timer = nullptr;
};

// Attaches a tooltip to a widget; it lives as long as the widget.
ToolTip* createToolTip(QWidget* widget, const QString& text, std::function<int()> seconds);

// ---- lists ------------------------------------------------------------------------------------------

// Row id kept on every top-level row (the task id, chapter id, record id …).
QString rowId(const QTreeWidgetItem* item);
void setRowId(QTreeWidgetItem* item, const QString& id);
QTreeWidgetItem* findRow(QTreeWidget* tree, const QString& id);

// Headings, widths, alignments and row height; the last `hide` columns exist but are hidden.
void setColumns(QTreeWidget* tree, const QStringList& columns, const QList<int>& widths, int height = 16,
                int hide = 0, const QList<Qt::Alignment>& aligns = {});
// Odd rows shaded "#EEEEEE", rows whose id is in `errs` red; scrolls to the first error row.
void showInterlacedStyle(QTreeWidget* tree, const QSet<QString>& errs = {});
// The tag a row carries after striping: "odd", "err", "err_odd" or "".
QString rowTag(const QTreeWidgetItem* item);
// Deletes the selected rows (every row with `all`); returns how many.
int deleteTableItem(QTreeWidget* tree, bool all = false);
// Move the selected rows; each returns the number of selected rows.
int moveUp(QTreeWidget* tree);
int moveDown(QTreeWidget* tree);
int moveTop(QTreeWidget* tree);
int moveBottom(QTreeWidget* tree);
// Selected top-level rows in display order.
QList<QTreeWidgetItem*> selectedRows(QTreeWidget* tree);

// ---- images -----------------------------------------------------------------------------------------

// From the images folder; a missing or unreadable file gives a null image and one diagnostic line.
QPixmap loadImage(const std::filesystem::path& imagesDir, const QString& name);
QIcon loadIcon(const std::filesystem::path& imagesDir, const QString& name);

// ---- desktop ----------------------------------------------------------------------------------------

bool isBlankStr(const QString& text);
// Opens a file with its associated program, or a folder in the file manager; nothing when missing.
bool openPath(const QString& path);
bool openFolder(const QString& path);
// Opens an address in the browser, only when it is http or https (addresses come from downloaded data).
bool openAddress(const QString& url);
void copyToClipboard(const QString& text);

// ---- rule lines -------------------------------------------------------------------------------------

// Colours of the rule description tags.
QColor ruleTagColor(const std::string& tag);
// Appends " name=value" (green name, red value cut to `length` characters with "…") at the end of
// `line` (0-based; -1 or past the end: the end of the text).
void insertRule(QTextEdit* view, int line, const QString& name, const QString& value,
                const QString& separator = "=", int length = 40);
// Appends the description of one tag rule by its model.
void insertRuleInfos(QTextEdit* view, int line, int model, const QString& name = {}, const QString& attr = {},
                     const QString& value = {}, int regular = 0, int length = 40,
                     const QString& separator = "=");

}  // namespace tomewick

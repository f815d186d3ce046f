#pragma once

// The status line every window has: one message at a time with emphasis, an image or a small button.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTextEdit>

#include <functional>
#include <vector>

namespace tomewick {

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

}  // namespace tomewick

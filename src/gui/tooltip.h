#pragma once

// The program's tooltips: shown when the pointer enters, with emphasis, gone after the tooltip time.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

class QTimer;
class QWidget;

namespace tomewick {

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

}  // namespace tomewick

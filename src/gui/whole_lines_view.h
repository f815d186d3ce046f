#pragma once

// A read-only text view that never shows a line cut through the middle: every line is given the height
// of the tallest line of its font (Chinese text in a fallback font stands taller than blank or Latin
// lines), the visible part is a whole number of lines, and scrolling moves by whole lines.

#include <QTextEdit>

namespace tomewick {

class WholeLinesView : public QTextEdit {
public:
    // Room between the frame and the text.
    static constexpr int kPadding = 4;

    explicit WholeLinesView(QWidget* parent = nullptr);

    // Gives every block the common line height; call after the text was set.
    void fitLines();
    // The common height of one line, in pixels.
    int lineHeight() const;
    // How many whole lines the view shows.
    int visibleLines() const;
    // The view's height for showing `lines` lines.
    int heightForLines(int lines) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void fitViewport();
    void snapToLine(int value);

    bool m_fitting = false;
    int m_lastValue = 0;
};

}  // namespace tomewick

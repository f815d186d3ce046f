#include "gui/whole_lines_view.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tomewick {

WholeLinesView::WholeLinesView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    // The room around the text is the viewport's margin, not the document's: a document margin
    // scrolls with the text and would show a strip of the line above the first one shown.
    document()->setDocumentMargin(0);
    setAutoFillBackground(true);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &WholeLinesView::snapToLine);
}

int WholeLinesView::lineHeight() const {
    // Measured as laid out, on a Chinese and a bold Latin line in the view's font.
    QTextDocument probe;
    probe.setDefaultFont(font());
    probe.setDocumentMargin(0);
    probe.setHtml(QStringLiteral("<b>第Ag</b>"));
    return std::max(1, static_cast<int>(std::ceil(probe.size().height())));
}

int WholeLinesView::visibleLines() const {
    return viewport()->height() / lineHeight();
}

int WholeLinesView::heightForLines(int lines) const {
    return lines * lineHeight() + 2 * kPadding + 2 * frameWidth();
}

void WholeLinesView::fitLines() {
    m_fitting = true;
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(lineHeight(), QTextBlockFormat::FixedHeight);
    cursor.mergeBlockFormat(format);
    m_fitting = false;
    // The margins around the viewport in the colour of the text's ground.
    QPalette ground = palette();
    ground.setColor(QPalette::Window, ground.color(QPalette::Base));
    setPalette(ground);
    fitViewport();
    snapToLine(verticalScrollBar()->value());
}

void WholeLinesView::fitViewport() {
    // What the viewport could hold, less what would show part of a line below the last whole one.
    const int line = lineHeight();
    const int room = height() - 2 * frameWidth() - 2 * kPadding -
                     (horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0);
    const int spare = room > line ? room % line : 0;
    const QMargins margins(kPadding, kPadding, kPadding, kPadding + spare);
    if (viewportMargins() != margins) {
        setViewportMargins(margins);
    }
    // The range for the viewport as it is now, also when the margins changed after the view set it.
    QScrollBar* bar = verticalScrollBar();
    const int content = static_cast<int>(std::ceil(document()->documentLayout()->documentSize().height()));
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, content - viewport()->height()));
}

void WholeLinesView::snapToLine(int value) {
    if (m_fitting) {
        return;
    }
    // A line starts at every multiple of the line height; at the end the last line sits on the bottom.
    QScrollBar* bar = verticalScrollBar();
    const int line = lineHeight();
    const int previous = m_lastValue;
    m_lastValue = value;
    if (value == bar->maximum() || value % line == 0) {
        return;
    }
    // On in the direction it moved, so a step smaller than a line still gets somewhere.
    const int snapped = value > previous ? (value + line - 1) / line * line : value / line * line;
    bar->setValue(std::min(bar->maximum(), snapped));
}

void WholeLinesView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    fitViewport();
}

void WholeLinesView::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        QTextEdit::wheelEvent(event);
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() - steps * QApplication::wheelScrollLines() * lineHeight());
    event->accept();
}

}  // namespace tomewick

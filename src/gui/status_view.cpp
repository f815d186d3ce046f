#include "gui/status_view.h"

#include "gui/emphasis.h"
#include "gui/fonts.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace tomewick {

namespace {

const char* const BUTTON_SCHEME = "tomewick-button:";

}  // namespace

StatusView::StatusView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setUndoRedoEnabled(false);
}

void StatusView::appendButton(const QString& label, std::function<void()> action, const QFont& font,
                              const QColor& color) {
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setFont(font);
    f.setForeground(color);
    // Shaded darker than the status line (which is drawn on the button colour) so it reads as a button.
    f.setBackground(palette().button().color().darker(125));
    f.setFontUnderline(false);
    f.setAnchor(true);
    f.setAnchorHref(QString::fromLatin1(BUTTON_SCHEME) + QString::number(m_buttons.size()));
    c.insertText(QStringLiteral(" ") + label + QStringLiteral(" "), f);
    c.insertText(QStringLiteral(" "), QTextCharFormat());
    m_buttons.push_back({label, std::move(action)});
}

void StatusView::clearButtons() {
    m_buttons.clear();
}

bool StatusView::clickButton(const QString& label) {
    for (const auto& b : m_buttons) {
        if (b.label == label) {
            auto action = b.action;  // the action may rewrite this view
            if (action) {
                action();
            }
            return true;
        }
    }
    return false;
}

QStringList StatusView::buttonLabels() const {
    QStringList out;
    for (const auto& b : m_buttons) {
        out << b.label;
    }
    return out;
}

void StatusView::mouseMoveEvent(QMouseEvent* event) {
    const bool overButton = anchorAt(event->position().toPoint()).startsWith(QLatin1String(BUTTON_SCHEME));
    viewport()->setCursor(overButton ? Qt::PointingHandCursor : Qt::IBeamCursor);
    QTextEdit::mouseMoveEvent(event);
}

void StatusView::mouseReleaseEvent(QMouseEvent* event) {
    const QString href = anchorAt(event->position().toPoint());
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && href.startsWith(QLatin1String(BUTTON_SCHEME))) {
        bool ok = false;
        const int index = href.mid(static_cast<int>(qstrlen(BUTTON_SCHEME))).toInt(&ok);
        if (ok && index >= 0 && index < static_cast<int>(m_buttons.size())) {
            auto action = m_buttons[index].action;
            if (action) {
                action();
            }
        }
    }
}

StatusView* makeStatusLine(QWidget* parent, int lines, int pointSize) {
    auto* view = new StatusView(parent);
    view->setFont(programFont(QStringLiteral("宋体"), pointSize));
    QPalette pal = view->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    view->setPalette(pal);
    view->setFrameShape(QFrame::Panel);
    view->setFrameShadow(QFrame::Raised);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const int lineHeight = QFontMetrics(view->font()).lineSpacing();
    view->setFixedHeight(lines * lineHeight + 2 * view->frameWidth() +
                         static_cast<int>(view->document()->documentMargin() * 2) + 2);
    return view;
}

void setStatusContent(QTextEdit* view, const QString& text, const QPixmap& image, const QString& text2,
                      const StatusButton* button, bool cleare) {
    if (!view) {
        return;
    }
    auto* status = qobject_cast<StatusView*>(view);
    if (cleare) {
        view->clear();
        if (status) {
            status->clearButtons();
        }
    }
    appendEmphasis(view, text);
    bool tail = false;
    if (!image.isNull()) {
        static int imageSerial = 0;
        const QUrl name(QStringLiteral("status-image:%1").arg(++imageSerial));
        view->document()->addResource(QTextDocument::ImageResource, name, image);
        QTextCursor c(view->document());
        c.movePosition(QTextCursor::End);
        QTextImageFormat f;
        f.setName(name.toString());
        f.setWidth(image.width());
        f.setHeight(image.height());
        c.insertImage(f);
        tail = true;
    }
    if (button && status) {
        status->appendButton(button->label, button->action, button->font, button->color);
        tail = true;
    }
    if (tail || !text2.isEmpty()) {
        appendEmphasis(view, text2);
    }
    view->setReadOnly(true);
    if (cleare) {
        // A new line is read from its start, also when it is wider than a one-line view.
        view->moveCursor(QTextCursor::Start);
        view->horizontalScrollBar()->setValue(0);
    }
}

}  // namespace tomewick

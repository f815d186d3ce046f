#include "gui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tomewick {

void centreOnScreen(QWidget* window, QSize size) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->geometry();
        window->move(r.left() + (r.width() - size.width()) / 2, r.top() + (r.height() - size.height()) / 2);
    }
}

void centreOverParent(QWidget* window, QSize size, std::optional<QPoint> fallback) {
    if (QWidget* parent = window->parentWidget()) {
        const QRect r = parent->frameGeometry();
        window->move(r.left() + (r.width() - size.width()) / 2, r.top() + (r.height() - size.height()) / 2);
    } else if (fallback) {
        window->move(*fallback);
    }
}

void placeBesideParent(QWidget* window, QPoint offset, QPoint fallback) {
    if (QWidget* parent = window->parentWidget()) {
        window->move(parent->frameGeometry().topLeft() + offset);
    } else {
        window->move(fallback);
    }
}

}  // namespace tomewick

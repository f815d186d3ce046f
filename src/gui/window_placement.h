#pragma once

// Where a window opens: centred on the screen, centred over its parent, or beside its parent.

#include <QPoint>
#include <QSize>

#include <optional>

class QWidget;

namespace tomewick {

// Centres a window of `size` on the primary screen.
void centreOnScreen(QWidget* window, QSize size);
// Centres a window of `size` over its parent's frame; without a parent it goes to `fallback`, if any.
void centreOverParent(QWidget* window, QSize size, std::optional<QPoint> fallback = std::nullopt);
// Puts a window at `offset` from its parent's top-left corner; without a parent at `fallback`.
void placeBesideParent(QWidget* window, QPoint offset, QPoint fallback);

}  // namespace tomewick

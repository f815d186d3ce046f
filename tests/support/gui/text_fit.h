#pragma once

// Whether what a window shows fits: lines of a text view cut by its edge, a list's entries cut by the
// box or by its open list, controls of a panel lying over each other.

#include <QList>
#include <QString>

class QComboBox;
class QTextEdit;
class QWidget;

namespace tomewick::gui {

// The lines of the view that its top or bottom edge cuts through, as "line N".
QStringList cutLines(const QTextEdit& view);
// The entries whose text the closed box cannot show whole.
QStringList entriesCutByBox(const QComboBox& box);
// The entries the open list does not show whole (the list is opened and closed again).
QStringList entriesCutByList(QComboBox& box);
// Pairs of the given controls that overlap, and controls that reach out of `panel`, by object name
// (or class).
QStringList overlaps(const QWidget& panel, const QList<QWidget*>& controls);

}  // namespace tomewick::gui

#pragma once

// The program's lists: row ids, columns, striped rows with error rows in red, moving selected rows.

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

namespace tomewick {

inline const QColor COLOR_STRIPE = QColor(0xEE, 0xEE, 0xEE);  // "#EEEEEE"

// Row id kept on every top-level row (the task id, chapter id, record id …).
QString rowId(const QTreeWidgetItem* item);
void setRowId(QTreeWidgetItem* item, const QString& id);
QTreeWidgetItem* findRow(QTreeWidget* tree, const QString& id);

// Headings, widths, alignments and row height; the last `hide` columns exist but are hidden.
void setColumns(QTreeWidget* tree, const QStringList& columns, const QList<int>& widths, int height = 16,
                int hide = 0, const QList<Qt::Alignment>& aligns = {});
// Odd rows shaded "#EEEEEE", rows whose id is in `errs` red; scrolls to the first error row.
void showInterlacedStyle(QTreeWidget* tree, const QSet<QString>& errs = {});
// The striping of one row at 0-based `position` (the first row is odd). Only what differs is set:
// each change of a row already in a view costs a model notification, so rows are best striped
// as they are made, before they go into the list.
void stripeRow(QTreeWidgetItem* item, int position, bool err, int columns);
// stripeRow for a row just made, which holds no colours yet: only odd rows are touched.
void stripeNewRow(QTreeWidgetItem* item, int position, int columns);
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

}  // namespace tomewick

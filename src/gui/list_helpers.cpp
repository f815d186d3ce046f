#include "gui/list_helpers.h"

#include "gui/fonts.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace tomewick {

namespace {

constexpr int ROLE_ROW_ID = Qt::UserRole;
constexpr int ROLE_ROW_TAG = Qt::UserRole + 1;

// Row height and per-column alignment for the program's lists.
class ListDelegate : public QStyledItemDelegate {
public:
    ListDelegate(int height, QList<Qt::Alignment> aligns, QObject* parent)
        : QStyledItemDelegate(parent), m_height(height), m_aligns(std::move(aligns)) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(m_height);
        return s;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        Qt::Alignment a = index.column() < m_aligns.size() ? m_aligns[index.column()] : Qt::AlignLeft;
        option->displayAlignment = a | Qt::AlignVCenter;
    }

private:
    int m_height;
    QList<Qt::Alignment> m_aligns;
};

void reselect(QTreeWidget* tree, const QList<QTreeWidgetItem*>& rows) {
    tree->clearSelection();
    for (auto* item : rows) {
        item->setSelected(true);
    }
}

}  // namespace

QString rowId(const QTreeWidgetItem* item) {
    return item ? item->data(0, ROLE_ROW_ID).toString() : QString();
}

void setRowId(QTreeWidgetItem* item, const QString& id) {
    item->setData(0, ROLE_ROW_ID, id);
}

QTreeWidgetItem* findRow(QTreeWidget* tree, const QString& id) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (rowId(tree->topLevelItem(i)) == id) {
            return tree->topLevelItem(i);
        }
    }
    return nullptr;
}

void setColumns(QTreeWidget* tree, const QStringList& columns, const QList<int>& widths, int height, int hide,
                const QList<Qt::Alignment>& aligns) {
    tree->setColumnCount(static_cast<int>(columns.size()));
    tree->setHeaderLabels(columns);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setFont(programFont(QStringLiteral("宋体"), 9));
    tree->setIconSize(QSize(16, 16));
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionsMovable(false);
    for (int i = 0; i < columns.size(); ++i) {
        if (i < widths.size()) {
            tree->setColumnWidth(i, widths[i]);
        }
        const Qt::Alignment a = i < aligns.size() ? aligns[i] : Qt::AlignLeft;
        tree->headerItem()->setTextAlignment(i, a | Qt::AlignVCenter);
        tree->setColumnHidden(i, i >= columns.size() - hide && i > 0);
    }
    delete tree->itemDelegate();
    tree->setItemDelegate(new ListDelegate(height, aligns, tree));
}

QString rowTag(const QTreeWidgetItem* item) {
    return item->data(0, ROLE_ROW_TAG).toString();
}

void stripeRow(QTreeWidgetItem* item, int position, bool err, int columns) {
    const bool odd = position % 2 == 0;
    const QString tag = err ? (odd ? "err_odd" : "err") : (odd ? "odd" : "");
    if (item->data(0, ROLE_ROW_TAG).toString() != tag) {
        item->setData(0, ROLE_ROW_TAG, tag);
    }
    const QBrush background = odd ? QBrush(COLOR_STRIPE) : QBrush();
    const QBrush foreground = err ? QBrush(Qt::red) : QBrush();
    for (int c = 0; c < columns; ++c) {
        if (item->background(c) != background) {
            item->setBackground(c, background);
        }
        if (item->foreground(c) != foreground) {
            item->setForeground(c, foreground);
        }
    }
}

void stripeNewRow(QTreeWidgetItem* item, int position, int columns) {
    if (position % 2 != 0) {
        return;  // an even row keeps the defaults
    }
    item->setData(0, ROLE_ROW_TAG, QStringLiteral("odd"));
    const QBrush background(COLOR_STRIPE);
    for (int c = 0; c < columns; ++c) {
        item->setBackground(c, background);
    }
}

void showInterlacedStyle(QTreeWidget* tree, const QSet<QString>& errs) {
    const int n = tree->topLevelItemCount();
    if (n == 0) {
        return;
    }
    QTreeWidgetItem* firstErr = nullptr;
    const int columns = tree->columnCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        const bool err = !errs.isEmpty() && errs.contains(rowId(item));
        stripeRow(item, i, err, columns);
        if (err && !firstErr) {
            firstErr = item;
        }
    }
    if (firstErr) {
        tree->scrollToItem(firstErr);
    }
}

QList<QTreeWidgetItem*> selectedRows(QTreeWidget* tree) {
    QList<QTreeWidgetItem*> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->isSelected()) {
            out << tree->topLevelItem(i);
        }
    }
    return out;
}

int deleteTableItem(QTreeWidget* tree, bool all) {
    int count = 0;
    if (all) {
        count = tree->topLevelItemCount();
        tree->clear();
    } else {
        const auto rows = selectedRows(tree);
        count = static_cast<int>(rows.size());
        qDeleteAll(rows);
    }
    if (tree->topLevelItemCount() > 0) {
        showInterlacedStyle(tree);
    }
    return count;
}

int moveUp(QTreeWidget* tree) {
    const auto rows = selectedRows(tree);
    const int n = static_cast<int>(rows.size());
    int k = 0;
    while (k < n && tree->indexOfTopLevelItem(rows[k]) == k) {
        ++k;
    }
    for (int j = k; j < n; ++j) {
        const int at = tree->indexOfTopLevelItem(rows[j]);
        tree->insertTopLevelItem(at - 1, tree->takeTopLevelItem(at));
    }
    if (k < n) {
        reselect(tree, rows);
    }
    return n;
}

int moveDown(QTreeWidget* tree) {
    const auto rows = selectedRows(tree);
    const int n = static_cast<int>(rows.size());
    const int last = tree->topLevelItemCount() - 1;
    int k = 0;
    while (k < n && tree->indexOfTopLevelItem(rows[n - 1 - k]) == last - k) {
        ++k;
    }
    for (int j = n - 1 - k; j >= 0; --j) {
        const int at = tree->indexOfTopLevelItem(rows[j]);
        tree->insertTopLevelItem(at + 1, tree->takeTopLevelItem(at));
    }
    if (k < n) {
        reselect(tree, rows);
    }
    return n;
}

int moveTop(QTreeWidget* tree) {
    const auto rows = selectedRows(tree);
    for (int j = static_cast<int>(rows.size()) - 1; j >= 0; --j) {
        const int at = tree->indexOfTopLevelItem(rows[j]);
        if (at > 0) {
            tree->insertTopLevelItem(0, tree->takeTopLevelItem(at));
        }
    }
    if (!rows.isEmpty()) {
        reselect(tree, rows);
        tree->scrollToItem(rows.first());
    }
    return static_cast<int>(rows.size());
}

int moveBottom(QTreeWidget* tree) {
    const auto rows = selectedRows(tree);
    for (auto* item : rows) {
        const int at = tree->indexOfTopLevelItem(item);
        if (at < tree->topLevelItemCount() - 1) {
            tree->addTopLevelItem(tree->takeTopLevelItem(at));
        }
    }
    if (!rows.isEmpty()) {
        reselect(tree, rows);
        tree->scrollToItem(rows.last());
    }
    return static_cast<int>(rows.size());
}

}  // namespace tomewick

#include "gui/list_window.h"

#include "gui/images.h"
#include "gui/window_placement.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tomewick {

QVBoxLayout* frameListWindow(QDialog* window, const std::filesystem::path& imagesDir, const QString& title,
                             const QString& icon, QSize size) {
    window->setWindowTitle(title);
    window->setWindowIcon(loadIcon(imagesDir, icon));
    window->resize(size);
    window->setMinimumSize(size);
    centreOverParent(window, size, QPoint(250, 100));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    return layout;
}

QTreeWidget* makeRecordList(QWidget* parent, const QString& objectName, QObject* keys) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(objectName);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->installEventFilter(keys);
    return list;
}

QMenu* makeRowMenu(QTreeWidget* list, QWidget* owner, const std::filesystem::path& imagesDir,
                   const std::vector<MenuEntry>& entries) {
    auto* menu = new QMenu(owner);
    menu->setObjectName(QStringLiteral("ctrl_menu"));
    for (const MenuEntry& entry : entries) {
        if (entry.label == nullptr) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(loadIcon(imagesDir, QString::fromUtf8(entry.image)),
                                          QString::fromUtf8(entry.label));
        QObject::connect(action, &QAction::triggered, owner, entry.action);
    }
    QObject::connect(list, &QTreeWidget::customContextMenuRequested, owner, [list, menu](const QPoint& pos) {
        if (QTreeWidgetItem* row = list->itemAt(pos)) {
            prepareRowMenu(list, row, menu)->popup(list->viewport()->mapToGlobal(pos));
        }
    });
    return menu;
}

QMenu* prepareRowMenu(QTreeWidget* list, QTreeWidgetItem* row, QMenu* menu) {
    list->clearSelection();
    list->setCurrentItem(row);
    row->setSelected(true);
    return menu;
}

bool handleListKey(QTreeWidget* list, const QKeyEvent* key, const std::function<void()>& onDelete) {
    switch (key->key()) {
        case Qt::Key_Delete:
            onDelete();
            return true;
        case Qt::Key_Escape:
            list->clearSelection();
            return true;
        case Qt::Key_Home:
            list->scrollToTop();
            return true;
        case Qt::Key_End:
            list->scrollToBottom();
            return true;
        default:
            return false;
    }
}

}  // namespace tomewick

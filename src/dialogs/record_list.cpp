#include "dialogs/record_list.h"

#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>

#include "gui/images.h"

namespace tomewick {

QTreeWidget* makeRecordList(QWidget* parent, const QString& objectName, QObject* keys) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(objectName);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->installEventFilter(keys);
    return list;
}

void addMenuEntry(QMenu* menu, const std::filesystem::path& imagesDir, const char* label, const char* image,
                  QObject* owner, std::function<void()> action) {
    QAction* a = menu->addAction(loadIcon(imagesDir, QString::fromUtf8(image)), QString::fromUtf8(label));
    QObject::connect(a, &QAction::triggered, owner, std::move(action));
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

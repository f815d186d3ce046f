// The list windows' shared frame, record list, row menu and keys, on a list of three rows.

#include "gui/list_window.h"
#include "gui/list_helpers.h"
#include "support/gui/gui_fixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

using namespace tomewick;

namespace {

// The window's key filter: what a list window's eventFilter does with the shared keys.
class ListKeys : public QObject {
public:
    QTreeWidget* list = nullptr;
    int deletes = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == list && event->type() == QEvent::KeyPress) {
            return handleListKey(list, static_cast<QKeyEvent*>(event), [this] { ++deletes; });
        }
        return false;
    }
};

struct ListWindow {
    gui::GuiFolder f;
    QDialog window;
    ListKeys keys;
    QTreeWidget* list = nullptr;
    QMenu* menu = nullptr;
    QStringList ran;

    ListWindow() {
        QVBoxLayout* layout =
            frameListWindow(&window, f.ctx.folder.imagesDir(), "记录", "log.ico", QSize(300, 200));
        list = makeRecordList(&window, "ctrl_treeRecords", &keys);
        keys.list = list;
        layout->addWidget(list);
        setColumns(list, {"序号", "名"}, {40, 100}, 20);
        for (int i = 1; i <= 3; ++i) {
            setRowId(new QTreeWidgetItem(list, {QString::number(i), QString::number(i)}), QString::number(i));
        }
        menu = makeRowMenu(list, &window, f.ctx.folder.imagesDir(),
                           {{"打开", "step01.png", [this] { ran << "打开:" + rowId(list->currentItem()); }},
                            {nullptr, nullptr, {}},
                            {"删除", "delete.png", [this] { ran << "删除:" + rowId(list->currentItem()); }}});
        window.show();
    }
    // A right click on the row as the platform delivers it: a context menu event on the list's viewport.
    void rightClick(int row) {
        const QPoint pos = list->visualItemRect(list->topLevelItem(row)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(list->viewport(), &event);
    }
    QStringList selected() {
        QStringList ids;
        for (QTreeWidgetItem* row : selectedRows(list)) {
            ids << rowId(row);
        }
        return ids;
    }
};

}  // namespace

class ListWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { gui::startGuiTest(); }

    void frameSizesAndLaysOutTheWindow() {
        ListWindow w;
        QCOMPARE(w.window.windowTitle(), QString("记录"));
        QVERIFY(!w.window.windowIcon().isNull());
        QCOMPARE(w.window.minimumSize(), QSize(300, 200));
        QCOMPARE(w.list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(w.list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(gui::control<QTreeWidget>(w.window, "ctrl_treeRecords"), w.list);
        QCOMPARE(gui::control<QMenu>(w.window, "ctrl_menu"), w.menu);
    }

    void rightClickMakesTheRowTheOnlySelectionAndPostsTheMenu() {
        ListWindow w;
        w.list->topLevelItem(0)->setSelected(true);
        w.list->topLevelItem(2)->setSelected(true);
        w.rightClick(1);
        QCOMPARE(w.selected(), QStringList{"2"});
        QCOMPARE(rowId(w.list->currentItem()), QString("2"));
        QTRY_VERIFY(w.menu->isVisible());
        w.menu->hide();

        const QList<QAction*> actions = w.menu->actions();
        QCOMPARE(actions.size(), 3);
        QVERIFY(actions[1]->isSeparator());
        QVERIFY(!actions[0]->icon().isNull());
        actions[0]->trigger();
        actions[2]->trigger();
        QCOMPARE(w.ran, (QStringList{"打开:2", "删除:2"}));
    }

    void rightClickBesideTheRowsPostsNothing() {
        ListWindow w;
        w.list->topLevelItem(0)->setSelected(true);
        const QPoint below(10, w.list->viewport()->height() - 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, below, w.list->viewport()->mapToGlobal(below));
        QApplication::sendEvent(w.list->viewport(), &event);
        QVERIFY(!w.menu->isVisible());
        QCOMPARE(w.selected(), QStringList{"1"});
    }

    void keys() {
        ListWindow w;
        w.list->topLevelItem(0)->setSelected(true);
        QTest::keyClick(w.list, Qt::Key_Delete);
        QCOMPARE(w.keys.deletes, 1);
        QTest::keyClick(w.list, Qt::Key_Escape);
        QVERIFY(w.selected().isEmpty());
        QVERIFY(w.window.isVisible());
    }
};

QTEST_MAIN(ListWindowTest)
#include "list_window_test.moc"

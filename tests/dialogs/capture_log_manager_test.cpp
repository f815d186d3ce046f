// The download history window over a real program folder: search, details, opening and pruning.

#include "dialogs/capture_log_manager.h"
#include "gui/images.h"
#include "gui/status_view.h"
#include "storage/db_operations.h"
#include "storage/log_store.h"
#include "storage/task_store.h"
#include "support/gui/gui_fixture.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <filesystem>

using namespace tomewick;

namespace {

// Stands in for the browser and the file manager: records what would have been opened.
class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class TaskOpenRecorder : public MainWindowLink {
public:
    QList<std::int64_t> opened;
    void addTaskToMainWindow(std::int64_t, int) override {}
    void openTaskWindow(std::int64_t task_id) override { opened << task_id; }
    void setTaskInfo(std::int64_t, int) override {}
    void refreshTask(std::int64_t) override {}
};

QTreeWidgetItem* rowNamed(QTreeWidget* tree, const QString& name) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(2) == name) {
            return tree->topLevelItem(i);
        }
    }
    return nullptr;
}

}  // namespace

class CaptureLogManagerTest : public QObject {
    Q_OBJECT

    DesktopRecorder m_desktop;

private slots:
    void initTestCase() {
        gui::startGuiTest();
        for (const char* scheme : {"http", "https", "file"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_desktop, "open");
        }
    }
    void cleanupTestCase() {
        for (const char* scheme : {"http", "https", "file"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
    void init() { m_desktop.opened.clear(); }

    void keywordSearch_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("rows");
        QTest::newRow("name, any letter case") << QStringLiteral("sword") << 3;
        QTest::newRow("creation month") << QStringLiteral("2022-09") << 2;
        QTest::newRow("address") << QStringLiteral("127.0.0.1:1/Other") << 1;
    }
    void keywordSearch() {
        QFETCH(QString, keyword);
        QFETCH(int, rows);
        gui::GuiFolder f;
        for (const char* name : {"Sword one", "SWORD two", "the sword", "Other", "Plain"}) {
            f.addTask(name, 2, 0);
        }
        setDatabFromSQL(f.ctx.folder, "UPDATE log SET time = '2022-09-03 10:00:00' WHERE id IN (2, 5)");
        setDatabFromSQL(f.ctx.folder, "UPDATE log SET time = '2022-10-09 10:00:00' WHERE id = 4");
        captureLogManager w(f.ctx);
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeLogs")->topLevelItemCount(), 5);
        gui::control<QLineEdit>(w, "ctrl_txtKeyword")->setText(keyword);
        QTest::keyClick(gui::control<QLineEdit>(w, "ctrl_txtKeyword"), Qt::Key_Return);
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeLogs")->topLevelItemCount(), rows);
        QCOMPARE(
            gui::control<StatusView>(w, "ctrl_txtDetails")->toPlainText(),
            QStringLiteral("已匹配筛选到%1条记录加载在列表中，可用刷新命令恢复全部记录显示。").arg(rows));
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeLogs")->topLevelItem(0)->text(0),
                 QStringLiteral(" 1"));
        gui::control<QLineEdit>(w, "ctrl_txtKeyword")->setText(QStringLiteral("无此书"));
        gui::control<QToolButton>(w, "ctrl_btnSearch")->click();
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeLogs")->topLevelItemCount(), rows);  // the list stays
        QCOMPARE(gui::control<StatusView>(w, "ctrl_txtDetails")->toPlainText(),
                 QStringLiteral("未能匹配到无此书关键字的记录，请修改关键字后重试！"));
        gui::control<QToolButton>(w, "ctrl_btnRefresh")->click();
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeLogs")->topLevelItemCount(), 5);
    }

    void keywordTypedRightAfterOpeningFilters() {
        gui::GuiFolder f;
        for (const char* name : {"alpha", "beta", "gamma"}) {
            f.addTask(name, 2, 0);
        }
        captureLogManager w(f.ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(QApplication::focusWidget(), gui::control<QLineEdit>(w, "ctrl_txtKeyword"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("bet"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeLogs")->topLevelItemCount(), 1);
    }

    void folderThatCannotBeShownSaysWhy() {
        gui::GuiFolder f;
        f.addTask("有目录", 2, 0);
        captureLogManager w(f.ctx);
        QTreeWidget* tree = gui::control<QTreeWidget>(w, "ctrl_treeLogs");
        tree->setCurrentItem(tree->topLevelItem(0));
        // No handler for folders: the offscreen desktop has no file manager.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        std::filesystem::create_directories(f.saveDir("有目录"));
        w.onOpenFolder();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_desktop, "open");
        const QString status = gui::control<StatusView>(w, "ctrl_txtDetails")->toPlainText();
        QVERIFY2(status.contains(QStringLiteral("无法打开目录")), qPrintable(status));
        QVERIFY(!status.contains(QStringLiteral("已不存在")));
    }

    void partlyDownloadedRecordShowsItsShare() {
        gui::GuiFolder f;
        const std::int64_t id = f.addTask("一百章", 100, 25);
        QVERIFY(updateLogCapture(f.ctx.folder, id, 25).ok());
        f.addTask("完成", 2, 2);
        QVERIFY(updateLogCapture(f.ctx.folder, id + 1, 2).ok());
        captureLogManager w(f.ctx);
        QTreeWidgetItem* row =
            rowNamed(gui::control<QTreeWidget>(w, "ctrl_treeLogs"), QStringLiteral("一百章"));
        QVERIFY(row);
        const QImage partial = loadImage(f.ctx.folder.imagesDir(), QStringLiteral("part.png")).toImage();
        QCOMPARE(row->icon(0).pixmap(partial.size()).toImage(), partial);
        QCOMPARE(captureLogManager::stateImageName(2, 2), QStringLiteral("success.png"));
        QCOMPARE(captureLogManager::stateImageName(0, 2), QStringLiteral("empty.png"));
        gui::control<QTreeWidget>(w, "ctrl_treeLogs")->setCurrentItem(row);
        const QString details = gui::control<StatusView>(w, "ctrl_txtDetails")->toPlainText();
        QVERIFY2(details.contains(QStringLiteral("下载进度：25.00%")), qPrintable(details));
        QVERIFY(details.contains(QStringLiteral("输出编码：UTF-8")));
        QVERIFY(details.contains(QStringLiteral("\t\t路径不存在")) == false);  // the task's folder exists
        // the percentage is green
        QTextCursor found =
            gui::control<StatusView>(w, "ctrl_txtDetails")->document()->find(QStringLiteral("25.00%"));
        QVERIFY(!found.isNull());
        QCOMPARE(found.charFormat().foreground().color(), QColor(0x00, 0x80, 0x00));
        QCOMPARE(gui::control<StatusView>(w, "ctrl_txtDetails")->buttonLabels(),
                 (QStringList{QStringLiteral("查看任务"), QStringLiteral("打开链接"),
                              QStringLiteral("网站首页"), QStringLiteral("打开")}));
        QVERIFY(gui::control<StatusView>(w, "ctrl_txtDetails")->clickButton(QStringLiteral("打开链接")));
        QCOMPARE(m_desktop.opened.size(), 1);
        QCOMPARE(m_desktop.opened.first().toString(), QStringLiteral("http://127.0.0.1:1/一百章/"));
    }

    // Each of the detail lines stays one line at the window's own width: no label is broken in two.
    void detailLinesFitTheWindow() {
        gui::GuiFolder f;
        test::SampleTask task;
        task.name = "星河旅人";
        task.chapters = 1200;
        task.saveModel = 5;  // the longest output form
        f.stored(task);
        captureLogManager w(f.ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* tree = gui::control<QTreeWidget>(w, "ctrl_treeLogs");
        tree->setCurrentItem(tree->topLevelItem(0));
        auto* details = gui::control<StatusView>(w, "ctrl_txtDetails");
        QCoreApplication::processEvents();
        QStringList broken;
        for (QTextBlock block = details->document()->begin(); block.isValid(); block = block.next()) {
            if (block.layout() && block.layout()->lineCount() > 1) {
                broken << block.text();
            }
        }
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral(" | "))));
        QCOMPARE(details->document()->blockCount(), 4);
    }

    void deletedTaskCannotBeOpened() {
        gui::GuiFolder f;
        TaskOpenRecorder mainWindow;
        f.ctx.mainWindow = &mainWindow;
        const std::int64_t gone = f.addTask("已删", 3, 0);
        const std::int64_t kept = f.addTask("还在", 3, 0);
        QVERIFY(deleteTaskRows(f.ctx.folder, gone).ok());
        std::filesystem::remove_all(f.saveDir("已删"));
        captureLogManager w(f.ctx);
        w.show();
        gui::control<QTreeWidget>(w, "ctrl_treeLogs")
            ->setCurrentItem(rowNamed(gui::control<QTreeWidget>(w, "ctrl_treeLogs"), QStringLiteral("已删")));
        const QString details = gui::control<StatusView>(w, "ctrl_txtDetails")->toPlainText();
        QVERIFY(details.contains(QStringLiteral("输出编码：任务已删除\t\t任务已删除")));
        QVERIFY(details.contains(QStringLiteral("输出模式：任务已删除")));
        QVERIFY(details.contains(QStringLiteral("\t\t路径不存在")));
        QVERIFY(!gui::control<StatusView>(w, "ctrl_txtDetails")
                     ->buttonLabels()
                     .contains(QStringLiteral("查看任务")));
        w.preparedPopupMenu(rowNamed(gui::control<QTreeWidget>(w, "ctrl_treeLogs"), QStringLiteral("已删")))
            ->actions()
            .first()
            ->trigger();
        QCOMPARE(gui::control<StatusView>(w, "ctrl_txtDetails")->toPlainText(),
                 QStringLiteral("任务已被删除，无法查看任务信息，可复制目录页链接"));
        QVERIFY(mainWindow.opened.isEmpty());
        QVERIFY(w.isVisible());

        // 打开下载目录 on the folder that is gone says so instead of claiming it opened
        w.onOpenFolder();
        QVERIFY(gui::control<StatusView>(w, "ctrl_txtDetails")
                    ->toPlainText()
                    .contains(QStringLiteral("已不存在")));
        QVERIFY(m_desktop.opened.isEmpty());

        gui::control<QTreeWidget>(w, "ctrl_treeLogs")
            ->setCurrentItem(rowNamed(gui::control<QTreeWidget>(w, "ctrl_treeLogs"), QStringLiteral("还在")));
        QVERIFY(gui::control<StatusView>(w, "ctrl_txtDetails")->clickButton(QStringLiteral("查看任务")));
        QCOMPARE(mainWindow.opened, (QList<std::int64_t>{kept}));
        QVERIFY(!w.isVisible());
    }

    void onlyWebAddressesOpen() {
        gui::GuiFolder f;
        f.addTask("本地", 1, 0);
        setDatabFromSQL(f.ctx.folder, "UPDATE log SET url = 'file:///etc/passwd'");
        captureLogManager w(f.ctx);
        gui::control<QTreeWidget>(w, "ctrl_treeLogs")
            ->setCurrentItem(gui::control<QTreeWidget>(w, "ctrl_treeLogs")->topLevelItem(0));
        w.onOpenAddress();
        QVERIFY(m_desktop.opened.isEmpty());
        QVERIFY(gui::control<StatusView>(w, "ctrl_txtDetails")
                    ->toPlainText()
                    .contains(QStringLiteral("不是 http 或 https 链接")));
        w.onOpenSite();  // the site of such an address is taken as an http one, never as the file
        for (const QUrl& url : m_desktop.opened) {
            QCOMPARE(url.scheme(), QStringLiteral("http"));
        }
        gui::control<QTreeWidget>(w, "ctrl_treeLogs")->setCurrentItem(nullptr);
        w.onCopyAddress();
        QCOMPARE(gui::control<StatusView>(w, "ctrl_txtDetails")->toPlainText(),
                 QStringLiteral("请选择记录后再操作！"));
    }

    void deleteSelectedAndClearAll() {
        gui::GuiFolder f;
        for (int i = 0; i < 4; ++i) {
            f.addTask("书" + std::to_string(i), 1, 0);
        }
        captureLogManager w(f.ctx);
        w.onDeleteRecords();
        QCOMPARE(gui::control<StatusView>(w, "ctrl_txtDetails")->toPlainText(),
                 QStringLiteral("请先选择要删除的下载记录！"));
        gui::control<QTreeWidget>(w, "ctrl_treeLogs")->topLevelItem(1)->setSelected(true);
        gui::control<QTreeWidget>(w, "ctrl_treeLogs")->topLevelItem(3)->setSelected(true);
        f.prompter.queueAnswer(Answer::No);
        QTest::keyClick(gui::control<QTreeWidget>(w, "ctrl_treeLogs"), Qt::Key_Delete);
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeLogs")->topLevelItemCount(), 4);
        f.prompter.queueAnswer(Answer::Yes);
        gui::control<QToolButton>(w, "ctrl_btnDelete")->click();
        QCOMPARE(f.prompter.texts().last(),
                 QStringLiteral("是否确定要删除当前选中的下载记录？\n当前选中 2 条记录。"));
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeLogs")->topLevelItemCount(), 2);
        auto left = loadLogRecords(f.ctx.folder);
        QCOMPARE(left->size(), std::size_t{2});
        QCOMPARE(left->at(1).name, std::string("书2"));
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM CaptureTask"), 4);  // the tasks stay

        f.prompter.queueAnswer(Answer::Cancel);
        gui::control<QToolButton>(w, "ctrl_btnClean")->click();
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeLogs")->topLevelItemCount(), 2);
        f.prompter.queueAnswer(Answer::Yes);
        gui::control<QToolButton>(w, "ctrl_btnClean")->click();
        QCOMPARE(f.prompter.titles().last(), QStringLiteral("清空所选下载记录"));
        QCOMPARE(f.prompter.texts().last(), QStringLiteral("是否确定要清空所有下载记录？"));
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeLogs")->topLevelItemCount(), 0);
        QVERIFY(loadLogRecords(f.ctx.folder)->empty());
        QVERIFY(f.prompter.unexpected().isEmpty());
        QCOMPARE(f.prompter.pendingAnswers(), 0);
    }

    void selectAllAndEscape() {
        gui::GuiFolder f;
        for (int i = 0; i < 3; ++i) {
            f.addTask("书" + std::to_string(i), 1, 0);
        }
        captureLogManager w(f.ctx);
        w.show();
        gui::control<QTreeWidget>(w, "ctrl_treeLogs")->setFocus();
        QTest::keyClick(gui::control<QTreeWidget>(w, "ctrl_treeLogs"), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeLogs")->selectedItems().size(), 3);
        QTest::keyClick(gui::control<QTreeWidget>(w, "ctrl_treeLogs"), Qt::Key_Escape);
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeLogs")->selectedItems().size(), 0);
        QVERIFY(w.isVisible());
    }
};

QTEST_MAIN(CaptureLogManagerTest)
#include "capture_log_manager_test.moc"

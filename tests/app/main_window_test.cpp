// The main window over a real program folder: start-up, the task list, restart, delete and batches.

#include "app/main_window.h"
#include "gui/list_helpers.h"
#include "gui/status_view.h"
#include "support/gui/gui_fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace tomewick;
using tomewick::gui::GuiFolder;
namespace fs = std::filesystem;

class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GuiFolder> f;
    std::unique_ptr<tomewick::main> w;

    void open() {
        w = std::make_unique<tomewick::main>(f->ctx);
        f->ctx.mainWindow = w.get();
    }
    QTreeWidget* list() { return gui::control<QTreeWidget>(*w, "ctrl_treeTasks"); }
    QString status() { return gui::control<StatusView>(*w, "ctrl_status")->toPlainText(); }
    void selectIds(const QList<std::int64_t>& ids) {
        list()->clearSelection();
        for (auto id : ids) {
            QTreeWidgetItem* item = findRow(list(), QString::number(id));
            QVERIFY(item);
            item->setSelected(true);
            list()->setCurrentItem(item, 0, QItemSelectionModel::Select);
        }
    }

private slots:
    void initTestCase() { gui::startGuiTest(); }
    void init() { f = std::make_unique<GuiFolder>(); }
    void cleanup() {
        gui::verifyPrompterDrained(f->prompter);
        w.reset();
        f.reset();
    }

    void startsOnEmptyFolder() {
        open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Tomewick    ——V3.1.0"));
        QCOMPARE(w->size(), QSize(785, 500));
        QVERIFY(!w->windowIcon().isNull());
        for (const char* table : {"CaptureTask", "ChaptersList", "CaptureSetup"}) {
            QCOMPARE(f->scalar("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?",
                               {std::string(table)}),
                     1);
        }
        QCOMPARE(f->scalar("SELECT count(*) FROM sqlite_master WHERE name='setup'", {}, SYSTEM_DB), 1);
        QCOMPARE(list()->topLevelItemCount(), 0);
        QMenu* menu = w->preparedPopupMenu();
        const auto actions = menu->actions();
        QVERIFY(actions[0]->isEnabled());
        for (int i = 1; i < actions.size(); ++i) {
            if (!actions[i]->isSeparator()) {
                QVERIFY2(!actions[i]->isEnabled(), qPrintable(actions[i]->text()));
            }
        }
        int opened = 0;
        w->setTaskWindowOpener([&](std::int64_t, bool, int) { return ++opened, true; });
        w->onStartTasks(true, 1);
        w->onStartTasks(false, 2);
        QCOMPARE(opened, 0);
        QVERIFY(status().contains(QStringLiteral("表示未开始下载任务")));
        // every toolbar image was found
        for (const char* name : {"新建", "开始1", "全开3", "重下", "设置", "关于"}) {
            QVERIFY2(!gui::control<QToolButton>(*w, name)->icon().isNull(), name);
        }
    }

    void progressText_data() {
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << 23
                              << QStringLiteral("┣") + QStringLiteral("━").repeated(21) + "┫ 0.00%";
        QTest::newRow("one") << 1 << 23 << QStringLiteral("█") + QStringLiteral("━").repeated(21) + "┫ 4.35%";
        QTest::newRow("ten") << 10 << 23
                             << QStringLiteral("█").repeated(10) + QStringLiteral("━").repeated(12) +
                                    "┫ 43.48%";
        QTest::newRow("all but one") << 22 << 23 << QStringLiteral("█").repeated(22) + "┫ 95.65%";
        QTest::newRow("all") << 23 << 23 << QStringLiteral("█").repeated(23) + " 100.00%";
        QTest::newRow("one of many") << 1 << 1000
                                     << QStringLiteral("█") + QStringLiteral("━").repeated(21) + "┫ 0.10%";
    }
    void progressText() {
        QFETCH(int, c);
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(tomewick::main::progressText(c, n), text);
        QCOMPARE(tomewick::main::progressText(c, n).section(' ', 0, 0).size(), 23);
    }

    void listsStoredTasksNewestFirst() {
        const auto a = f->addTask("甲书", 23, 0);
        const auto b = f->addTask("乙书", 23, 10);
        const auto c = f->addTask("丙书", 5, 5);
        open();
        QCOMPARE(list()->topLevelItemCount(), 3);
        QTreeWidgetItem* top = list()->topLevelItem(0);
        QCOMPARE(rowId(top), QString::number(c));
        QCOMPARE(top->text(0), QStringLiteral(" 3"));
        QCOMPARE(top->text(1), QStringLiteral("丙书"));
        QCOMPARE(top->text(2), QStringLiteral("5"));
        QCOMPARE(top->text(3), QStringLiteral("5"));
        QTreeWidgetItem* mid = list()->topLevelItem(1);
        QCOMPARE(rowId(mid), QString::number(b));
        QCOMPARE(mid->text(3), QStringLiteral("10"));
        QVERIFY(mid->text(4).endsWith(QStringLiteral(" 43.48%")));
        QCOMPARE(rowId(list()->topLevelItem(2)), QString::number(a));
        QCOMPARE(list()->topLevelItem(2)->text(0), QStringLiteral(" 1"));
        QCOMPARE(rowTag(list()->topLevelItem(0)), QStringLiteral("odd"));
        QCOMPARE(rowTag(list()->topLevelItem(1)), QString());

        // a fourth task from the editor goes on top with the next number
        const auto d = f->addTask("丁书", 2, 0);
        w->addTaskToMainWindow(d, 0);
        QCOMPARE(list()->topLevelItem(0)->text(0), QStringLiteral(" 4"));
        QCOMPARE(status(), QStringLiteral("成功添加“丁书”任务！"));

        // F5 reloads and renumbers
        delete findRow(list(), QString::number(b));
        QTest::keyClick(list(), Qt::Key_F5);
        QCOMPARE(list()->topLevelItemCount(), 4);
        QCOMPARE(list()->topLevelItem(0)->text(0), QStringLiteral(" 4"));
    }

    void restartAsksAndResets_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("filesDeleted");
        QTest::newRow("yes") << int(Answer::Yes) << true << true;
        QTest::newRow("no") << int(Answer::No) << true << false;
        QTest::newRow("cancel") << int(Answer::Cancel) << false << false;
    }
    void restartAsksAndResets() {
        QFETCH(int, answer);
        QFETCH(bool, reset);
        QFETCH(bool, filesDeleted);
        const auto id = f->addTask("重下书", 4, 3, true);
        const auto other = f->addTask("别的书", 2, 2, true);
        open();
        selectIds({id});
        f->prompter.queueAnswer(Answer(answer));
        w->onRestartTasks();
        QCOMPARE(f->prompter.titles(), QStringList{QStringLiteral("任务重新下载")});
        QVERIFY(f->prompter.texts().first().startsWith(QStringLiteral("是否将选中的 1 个任务重新下载？")));
        const auto completeCount =
            f->scalar("SELECT count(*) FROM ChaptersList WHERE task_id=? AND complete=1", {id});
        QCOMPARE(completeCount, reset ? 0 : 3);
        const fs::path save = f->saveDir("重下书");
        int files = 0;
        for (auto& e : fs::directory_iterator(save)) {
            (void)e;
            ++files;
        }
        QCOMPARE(files, filesDeleted ? 0 : 3);
        QVERIFY(fs::is_directory(save));  // kept even when empty
        QCOMPARE(f->scalar("SELECT count(*) FROM ChaptersList WHERE task_id=? AND complete=1", {other}), 2);
        QTreeWidgetItem* row = findRow(list(), QString::number(id));
        QCOMPARE(row->text(3), reset ? QStringLiteral("0") : QStringLiteral("3"));
        if (reset) {
            QString expected =
                QStringLiteral("已将“1”个任务重置，可选择智能、多线程、单线程三种方式进行下载。");
            if (filesDeleted) {
                expected += QStringLiteral("同时已删除已下载章节文件共3个！");
            }
            QCOMPARE(status(), expected);
        }
    }

    // A reset the database refuses is reported as failed, never as done, and the task keeps its marks.
    void restartThatFailsSaysSoInTheStatusLine() {
        const auto id = f->addTask("坏书", 4, 3, true);
        open();
        QVERIFY(setDatabFromSQL(f->ctx.folder,
                                "CREATE TRIGGER refuse_reset BEFORE UPDATE ON ChaptersList "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                                {}, TASK_DB));
        selectIds({id});
        f->prompter.queueAnswer(Answer::No);
        w->onRestartTasks();
        QCOMPARE(f->scalar("SELECT count(*) FROM ChaptersList WHERE task_id=? AND complete=1", {id}), 3);
        QVERIFY2(status().startsWith(QStringLiteral("任务“坏书”重置失败：")), qPrintable(status()));
        QVERIFY(status().contains(QStringLiteral("refused")));
        QVERIFY(!status().contains(QStringLiteral("已将")));
        QCOMPARE(findRow(list(), QString::number(id))->text(3), QStringLiteral("3"));
    }

    void deleteAsksAndRemoves_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes keeps files") << int(Answer::Yes);
        QTest::newRow("no deletes files") << int(Answer::No);
        QTest::newRow("cancel") << int(Answer::Cancel);
    }
    void deleteAsksAndRemoves() {
        QFETCH(int, answer);
        const Answer a = Answer(answer);
        const auto keep = f->addTask("留下", 2, 0);
        const auto id = f->addTask("删书", 3, 2, true);
        // a recorded output file in the save folder, as a merged-text output leaves it
        const fs::path save = f->saveDir("删书");
        test::writeBytes(save / "删书.txt", "merged");
        setDatabFromSQL(f->ctx.folder, "UPDATE CaptureTask SET filename=? WHERE id=?",
                        {(save / "删书.txt").string(), id}, TASK_DB);
        open();
        selectIds({id});
        f->prompter.queueAnswer(a);
        QTest::keyClick(list(), Qt::Key_Delete);
        QCOMPARE(f->prompter.titles(), QStringList{QStringLiteral("删除任务")});
        const bool deleted = a != Answer::Cancel;
        QCOMPARE(f->scalar("SELECT count(*) FROM CaptureTask WHERE id=?", {id}), deleted ? 0 : 1);
        QCOMPARE(f->scalar("SELECT count(*) FROM ChaptersList WHERE task_id=?", {id}), deleted ? 0 : 3);
        QCOMPARE(f->scalar("SELECT count(*) FROM CaptureSetup WHERE task_id=?", {id}), deleted ? 0 : 6);
        QCOMPARE(f->scalar("SELECT count(*) FROM CaptureTask WHERE id=?", {keep}), 1);
        QCOMPARE(f->scalar("SELECT count(*) FROM log WHERE task_id=?", {id}, SYSTEM_DB), 1);  // history stays
        QCOMPARE(list()->topLevelItemCount(), deleted ? 1 : 2);
        QCOMPARE(fs::exists(save), a != Answer::No);
        if (a == Answer::Yes) {
            QCOMPARE(status(), QStringLiteral("已成功删除“1”个任务！"));
            QVERIFY(fs::exists(save / "删书.txt"));
        } else if (a == Answer::No) {
            QCOMPARE(status(),
                     QStringLiteral("已成功删除“1”个任务！同时删除“3”个已下载章节以及任务最终输出的文件！"));
        }
    }

    void deleteNeverLeavesTheSaveFolder() {
        const auto id = f->addTask("安全", 2, 2, true);
        const fs::path outside = f->dir.path() / "outside.txt";
        test::writeBytes(outside, "not the task's");
        setDatabFromSQL(f->ctx.folder, "UPDATE ChaptersList SET filename=? WHERE task_id=? AND serial=1",
                        {std::string("../../outside.txt"), id}, TASK_DB);
        setDatabFromSQL(f->ctx.folder, "UPDATE CaptureTask SET filename=? WHERE id=?", {outside.string(), id},
                        TASK_DB);
        open();
        selectIds({id});
        f->prompter.queueAnswer(Answer::No);
        w->onDeleteTask();
        QVERIFY(fs::exists(outside));
        QVERIFY(status().endsWith(QStringLiteral("同时删除“1”个已下载章节以及任务最终输出的文件！")));
    }

    void startAllGoesOnPastAFailingBookAndListsIt() {
        const auto a = f->addTask("一", 3, 0);
        const auto done = f->addTask("二", 2, 2);
        const auto b = f->addTask("三", 3, 1);
        const auto c = f->addTask("四", 3, 0);
        open();
        QList<std::int64_t> opened;
        QList<int> modes;
        w->setTaskWindowOpener([&](std::int64_t id, bool view, int mode) -> TaskOutcome {
            opened << id;
            modes << mode;
            if (view) {
                return false;
            }
            // the first window finishes its task; the second ends with chapters missing, the third says
            // nothing
            if (opened.size() == 1) {
                std::vector<std::int64_t> ids;
                const auto chapters = loadChapters(f->ctx.folder, id);
                for (auto& ch : *chapters) {
                    ids.push_back(ch.id);
                }
                const auto marked = markChaptersComplete(f->ctx.folder, ids);
                if (!marked) {
                    qFatal("markChaptersComplete failed: %s", marked.error().c_str());
                }
                return true;
            }
            return opened.size() == 2 ? TaskOutcome{false, "2章未下载"} : TaskOutcome{false};
        });
        w->onStartTasks(true, 2);
        // list order is newest first: c, b, (done skipped), a; the batch goes on past b
        QCOMPARE(opened, (QList<std::int64_t>{c, b, a}));
        QCOMPARE(modes, (QList<int>{2, 2, 2}));
        QCOMPARE(status(),
                 QStringLiteral("已成功下载 1 个任务！2 个任务未完成：《三》2章未下载；《一》未完成。"));
        QCOMPARE(findRow(list(), QString::number(c))->text(3), QStringLiteral("3"));
        Q_UNUSED(done);

        opened.clear();
        w->setTaskWindowOpener([&](std::int64_t id, bool, int) { return opened << id, false; });
        selectIds({b});
        w->onStartTasks(false, 3);
        QCOMPARE(opened, QList<std::int64_t>{b});
        QCOMPARE(status(), QStringLiteral("任务均未下载成功！1 个任务未完成：《三》未完成。"));
    }

    // Typing as the keyboard delivers it, one character a key press (keyClicks takes ASCII only).
    static void typeText(QWidget* widget, const QString& text) {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(widget, &release);
        }
    }

    // Hundreds of books: a keyword over name and address, a heading click sorts, each task's last run.
    void theKeywordBoxKeepsTheTasksNamingIt() {
        const auto a = f->addTask("星河旅人", 3, 0);
        const auto b = f->addTask("剑影江湖", 2, 0);
        const auto c = f->addTask("星火", 1, 0);
        open();
        auto* keyword = gui::control<QLineEdit>(*w, "ctrl_entryKeyword");
        auto visible = [&] {
            QList<std::int64_t> ids;
            for (int i = 0; i < list()->topLevelItemCount(); ++i) {
                if (!list()->topLevelItem(i)->isHidden()) {
                    ids << rowId(list()->topLevelItem(i)).toLongLong();
                }
            }
            return ids;
        };
        typeText(keyword, QStringLiteral("星"));
        QCOMPARE(visible(), (QList<std::int64_t>{c, a}));
        QVERIFY2(status().contains(QStringLiteral("显示2个任务（共3个）")), qPrintable(status()));
        typeText(keyword, QStringLiteral(" 旅"));
        QCOMPARE(visible(), QList<std::int64_t>{a});
        keyword->clear();
        QCOMPARE(visible(), (QList<std::int64_t>{c, b, a}));
        // The address counts too (sample tasks live at http://127.0.0.1:1/<name>/).
        typeText(keyword, QStringLiteral("1/剑影"));
        QCOMPARE(visible(), QList<std::int64_t>{b});
        // A refresh keeps the filter.
        QTest::keyClick(list(), Qt::Key_F5);
        QCOMPARE(visible(), QList<std::int64_t>{b});
    }

    void aHeadingClickSortsAndTheLastRunIsShown() {
        const auto a = f->addTask("甲", 30, 0);
        const auto b = f->addTask("乙", 2, 1);
        const auto c = f->addTask("丙", 100, 0);
        open();
        QHeaderView* header = list()->header();
        auto clickHeading = [&](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        };
        auto order = [&] {
            QList<std::int64_t> ids;
            for (int i = 0; i < list()->topLevelItemCount(); ++i) {
                ids << rowId(list()->topLevelItem(i)).toLongLong();
            }
            return ids;
        };
        QCOMPARE(order(), (QList<std::int64_t>{c, b, a}));  // newest first
        clickHeading(2);                                    // 章节数, as numbers: 2, 30, 100
        QCOMPARE(order(), (QList<std::int64_t>{b, a, c}));
        clickHeading(2);
        QCOMPARE(order(), (QList<std::int64_t>{c, a, b}));
        clickHeading(4);  // 进度: 0, 0, 50 %
        QCOMPARE(order().back(), b);

        // The list is wide enough for four-digit numbers.
        const int needed =
            list()->fontMetrics().horizontalAdvance(QStringLiteral(" 9999")) + list()->iconSize().width();
        QVERIFY(list()->columnWidth(0) >= needed);
        // The progress text is never cut to "100.···".
        for (const QString& text : {main::progressText(0, 1), main::progressText(1, 1)}) {
            QVERIFY2(list()->columnWidth(4) >= list()->fontMetrics().horizontalAdvance(text),
                     qPrintable(text));
        }

        // A run that did not finish is shown with its time and reason, kept across a new start.
        w->setTaskWindowOpener([&](std::int64_t, bool, int) { return TaskOutcome{false, "3章未下载"}; });
        selectIds({a});
        w->onStartTasks(false, 2);
        QTreeWidgetItem* row = findRow(list(), QString::number(a));
        QCOMPARE(row->text(6), QStringLiteral("3章未下载"));
        QVERIFY(!row->text(5).isEmpty());
        QCOMPARE(list()->headerItem()->text(5), QStringLiteral("最后更新"));
        w.reset();
        open();
        QCOMPARE(findRow(list(), QString::number(a))->text(6), QStringLiteral("3章未下载"));
        QVERIFY(findRow(list(), QString::number(b))->text(6).isEmpty());
    }

    void openTaskUsesViewModeForFinishedTasks() {
        const auto part = f->addTask("半", 3, 1);
        const auto full = f->addTask("全", 2, 2);
        open();
        QList<bool> views;
        QList<int> modes;
        w->setTaskWindowOpener([&](std::int64_t, bool view, int mode) {
            views << view;
            modes << mode;
            return false;
        });
        list()->setCurrentItem(nullptr);
        w->onOpenTask();
        QCOMPARE(status(), QStringLiteral("请选择要查看的任务后再使用此命令"));
        w->openTaskWindow(full);
        list()->setCurrentItem(findRow(list(), QString::number(part)));
        emit list()->itemDoubleClicked(findRow(list(), QString::number(part)), 1);
        QCOMPARE(views, (QList<bool>{true, false}));
        QCOMPARE(modes, (QList<int>{0, 0}));
    }

    void listKeysAndSelectedRefresh() {
        const auto a = f->addTask("甲", 4, 0);
        const auto b = f->addTask("乙", 4, 0);
        open();
        QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selectedRows(list()).size(), 2);
        // both rows change in the database; the menu's refresh re-reads only the first selected
        QVERIFY(markChaptersComplete(f->ctx.folder, {loadChapters(f->ctx.folder, a)->front().id,
                                                     loadChapters(f->ctx.folder, b)->front().id})
                    .ok());
        w->onRefreshSelected();
        QCOMPARE(findRow(list(), QString::number(b))->text(3), QStringLiteral("1"));
        QCOMPARE(findRow(list(), QString::number(a))->text(3), QStringLiteral("0"));
        QTest::keyClick(list(), Qt::Key_Escape);
        QVERIFY(selectedRows(list()).isEmpty());
        // nothing selected: restart and delete ask nothing
        w->onRestartTasks();
        w->onDeleteTask();
        QVERIFY(f->prompter.shown().isEmpty());
    }

    void siteAndHistoryButtonsOpenTheirWindows_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::newRow("网站") << QStringLiteral("网站") << QStringLiteral("预设网站管理器");
        QTest::newRow("记录") << QStringLiteral("记录") << QStringLiteral("小说下载历史记录");
    }
    void siteAndHistoryButtonsOpenTheirWindows() {
        QFETCH(QString, button);
        QFETCH(QString, title);
        open();
        w->show();
        QString shown;
        QTimer::singleShot(0, this, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown = modal->windowTitle();
                modal->close();
            }
        });
        gui::control<QToolButton>(*w, button.toUtf8().constData())->click();
        QCOMPARE(shown, title);
        QVERIFY(!status().contains(QStringLiteral("尚未提供")));
    }

    void settingsReachEveryWindowOpenedLater() {
        open();
        w->receiveDatas(20, 4, 12, QStringLiteral("GBK"), 0);
        QCOMPARE(f->ctx.settings.Timeout, 20);
        QCOMPARE(f->ctx.settings.TryTime, 4);
        QCOMPARE(f->ctx.settings.Thread, 12);
        QCOMPARE(f->ctx.settings.Code, std::string("GBK"));
        QCOMPARE(f->ctx.settings.TipTime, 0);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"

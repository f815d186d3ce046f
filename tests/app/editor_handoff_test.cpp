// The editor hands a stored task to the main window: the task is listed at the top and, with
// 开始捕获, its task window opens.

#include "app/main_window.h"
#include "app/task_window_opener.h"
#include "demo_site/demo_site.h"
#include "editor/window/create_task.h"
#include "gui/status_view.h"
#include "support/demo_rules.h"
#include "support/gui/gui_fixture.h"
#include "tasks/window/task_window.h"
#include "wizard/window/capture_task.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>

using namespace tomewick;
using tomewick::gui::GuiFolder;

namespace {

// What the wizard does with the editor's call: passes it on to the main window.
struct WizardStandIn : CreateTaskLink {
    AppContext& ctx;
    explicit WizardStandIn(AppContext& c) : ctx(c) {}
    void addTaskToMainWindow(std::int64_t task_id, int start) override {
        ctx.mainWindow->addTaskToMainWindow(task_id, start);
    }
    void closeOnGiveUp() override {}
};

}  // namespace

class EditorHandoffTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { gui::startGuiTest(); }

    void handoff_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("taskWindow");
        QTest::newRow("开始捕获 opens the task window") << "ctrl_btnStart" << true;
        QTest::newRow("保存任务 only lists the task") << "ctrl_btnSave" << false;
    }
    void handoff() {
        QFETCH(QString, button);
        QFETCH(bool, taskWindow);
        demo::DemoSite site;
        QVERIFY(site.start() > 0);
        GuiFolder f;
        f.addTask("旧任务", 2, 0);
        tomewick::main window(f.ctx);
        f.ctx.mainWindow = &window;
        window.setTaskWindowOpener([&f, &window](std::int64_t id, bool view, int mode) {
            return openTaskStart(f.ctx, id, view, mode, &window);
        });
        window.show();
        auto* oldRow = gui::control<QTreeWidget>(window, "ctrl_treeTasks")->topLevelItem(0);
        QTest::mouseClick(
            gui::control<QTreeWidget>(window, "ctrl_treeTasks")->viewport(), Qt::LeftButton, {},
            gui::control<QTreeWidget>(window, "ctrl_treeTasks")->visualItemRect(oldRow).center());
        QVERIFY(oldRow->isSelected());
        WizardStandIn wizard(f.ctx);

        createTask editor(f.ctx, site.url("/utf8/index.html"), &wizard, &window);
        editor.receiveRules(test::demoRuleList(site.books().front()));
        editor.show();
        auto* list = editor.findChild<QTreeView*>("ctrl_treeChapters");
        QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount() > 0, 20000);
        const int chapters = list->model()->rowCount();

        QString openedTitle;
        int openedRows = -1;
        // The task window runs modally inside the click; look at it from the event loop and close it.
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* task = qobject_cast<TaskStart*>(top); task && task->isVisible()) {
                    openedTitle = task->windowTitle();
                    openedRows = gui::control<QTreeWidget>(*task, "ctrl_treeChapters")->topLevelItemCount();
                    task->close();
                    watch.stop();
                    return;
                }
            }
        });
        watch.start();
        editor.findChild<QPushButton*>(button)->click();
        watch.stop();

        QVERIFY(editor.isOK());
        auto* tasks = gui::control<QTreeWidget>(window, "ctrl_treeTasks");
        QCOMPARE(tasks->topLevelItemCount(), 2);
        QTreeWidgetItem* top = tasks->topLevelItem(0);
        QCOMPARE(top->text(1), QStringLiteral("星河旅人"));
        // The new task is the one selected, not the old one that was.
        QCOMPARE(tasks->currentItem(), top);
        QCOMPARE(tasks->selectedItems(), QList<QTreeWidgetItem*>{top});
        QCOMPARE(top->text(2), QString::number(chapters));
        QCOMPARE(gui::control<StatusView>(window, "ctrl_status")->toPlainText(),
                 QStringLiteral("成功添加“星河旅人”任务！"));
        if (taskWindow) {
            QCOMPARE(openedRows, chapters);
            QVERIFY2(openedTitle.contains(QStringLiteral("星河旅人")), qPrintable(openedTitle));
        } else {
            QCOMPARE(openedRows, -1);
        }
        QVERIFY2(f.prompter.unexpected().isEmpty(), qPrintable(f.prompter.unexpected().join("; ")));
    }

    // 新建's wizard hands a task on with 开始捕获: the wizard is closed before the task window opens.
    void theWizardClosesBeforeTheTaskWindowOpens() {
        GuiFolder f;
        tomewick::main window(f.ctx);
        f.ctx.mainWindow = &window;
        window.setTaskWindowOpener([&f, &window](std::int64_t id, bool view, int mode) {
            return openTaskStart(f.ctx, id, view, mode, &window);
        });
        window.show();
        bool handedOn = false, wizardShownWithTask = true, taskOpened = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* wizard = qobject_cast<captureTask*>(top);
                if (wizard && wizard->isVisible() && !handedOn) {
                    handedOn = true;
                    // What the editor does once the task is stored.
                    wizard->addTaskToMainWindow(f.addTask("新书", 3, 0), 1);
                    return;
                }
            }
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* task = qobject_cast<TaskStart*>(top); task && task->isVisible()) {
                    taskOpened = true;
                    wizardShownWithTask = false;
                    for (QWidget* other : QApplication::topLevelWidgets()) {
                        wizardShownWithTask |= qobject_cast<captureTask*>(other) && other->isVisible();
                    }
                    task->close();
                    watch.stop();
                    return;
                }
            }
        });
        watch.start();
        QTest::mouseClick(gui::control<QToolButton>(window, "新建"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(taskOpened, 10000);
        QVERIFY(handedOn);
        QVERIFY(!wizardShownWithTask);
        auto* tasks = gui::control<QTreeWidget>(window, "ctrl_treeTasks");
        QCOMPARE(tasks->currentItem()->text(1), QStringLiteral("新书"));
        gui::verifyPrompterDrained(f.prompter);
    }
};

QTEST_MAIN(EditorHandoffTest)
#include "editor_handoff_test.moc"

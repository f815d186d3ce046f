// The task window and other processes: a task held elsewhere is shown, not started; a task open in
// a window is refused to tomewick-cli until the window closes.

#include "tasks/window/task_window.h"

#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <unistd.h>

#include <memory>

#include "support/cli_run.h"
#include "support/gui/gui_fixture.h"
#include "tasks/capture_runner.h"
#include "tasks/task_fixture.h"
#include "tasks/task_lock.h"

namespace fs = std::filesystem;
using namespace tomewick;

class TaskWindowLockTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { gui::startGuiTest(); }

    void aTaskHeldElsewhereIsShownAndNotStarted_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("manual") << static_cast<int>(CAPTURE_MANUAL);
        QTest::newRow("smart") << static_cast<int>(CAPTURE_SMART);
        QTest::newRow("multi") << static_cast<int>(CAPTURE_MULTI);
    }
    void aTaskHeldElsewhereIsShownAndNotStarted() {
        QFETCH(int, mode);
        gui::GuiFolder f;
        const std::int64_t id = test::storeRunnerTask(f.ctx.folder, 4);
        QVERIFY(id > 0);
        auto lock = TaskLock::acquire(f.ctx.folder, id);
        QVERIFY(lock.ok());
        auto fake = std::make_shared<test::FakeCapture>();
        {
            TaskStart window(f.ctx, id, false, mode, nullptr, [fake](RunnerConfig& config) {
                config.capture = [fake](const std::string& u, const CaptureRequest& r, int t, int n,
                                        const ChapterGate& g,
                                        CaptureAnswer& a) { return (*fake)(u, r, t, n, g, a); };
            });
            window.setQuietCloseMs(0);
            window.show();
            QTest::qWait(300);            // past the automatic step
            QVERIFY(window.isVisible());  // an unattended window stays to say why
            const QString line = gui::control<QTextEdit>(window, "ctrl_textProgress")->toPlainText();
            QVERIFY2(line.contains(QString::fromStdString(taskBusyText(id, getpid()))), qPrintable(line));
            QVERIFY(line.contains(QStringLiteral("本窗口不会开始下载")));
            QCOMPARE(window.windowTitle(), QStringLiteral("任务捕获窗口——《测试书》"));
            for (const char* name : {"ctrl_btnMulti", "ctrl_btnSingle", "ctrl_btnPause", "ctrl_btnRedown"}) {
                QVERIFY2(!gui::control<QPushButton>(window, name)->isEnabled(), name);
            }
            gui::control<QPushButton>(window, "ctrl_btnClose")->click();
            QVERIFY(!window.isVisible());
            QVERIFY(!window.isOK());
        }
        QCOMPARE(fake->calls().size(), std::size_t{0});
        QCOMPARE(loadTaskCount(f.ctx.folder, id)->complete, std::int64_t{0});
        gui::verifyPrompterDrained(f.prompter);
    }

    void aTaskOpenInAWindowIsRefusedToTheCommandLine() {
        gui::GuiFolder f;
        const std::int64_t id = test::storeRunnerTask(f.ctx.folder, 2);
        QVERIFY(id > 0);
        const std::string dir = f.dir.path().string(), task = std::to_string(id);
        {
            TaskStart window(f.ctx, id, false, CAPTURE_MANUAL);
            for (const char* command : {"run", "update"}) {
                test::CliRun refused = test::runCli({"--program-dir", dir, command, task, "--quiet"});
                QCOMPARE(refused.code, 1);
                QVERIFY2(refused.err.find(taskBusyText(id, getpid())) != std::string::npos,
                         refused.err.c_str());
            }
        }
        // Closed, the window lets go: the run goes on to the (unreachable) chapters.
        test::CliRun after = test::runCli({"--program-dir", dir, "run", task, "--quiet", "--try", "0"});
        QVERIFY2(after.err.find("正在另一个窗口或程序中") == std::string::npos, after.err.c_str());
        QVERIFY(TaskLock::acquire(f.ctx.folder, id).ok());
        gui::verifyPrompterDrained(f.prompter);
    }
};

QTEST_MAIN(TaskWindowLockTest)
#include "task_window_lock_test.moc"

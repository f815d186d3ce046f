// The task window's pace row: it says the pace the task's site is captured at, and 重置节奏 forgets what
// an earlier task learned there, after a question.

#include "tasks/window/task_window.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>

#include "storage/site_pace_store.h"
#include "support/gui/gui_fixture.h"
#include "tasks/capture_runner.h"
#include "tasks/task_fixture.h"

using namespace tomewick;

namespace {

const QString kLearned =
    QStringLiteral("网站节奏 127.0.0.1:1：同时2章（线程设置8），每章间隔300毫秒，沿用上次学得的节奏");
const QString kAtThread = QStringLiteral("网站节奏 127.0.0.1:1：同时8章（线程设置）");

}  // namespace

class TaskWindowPaceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { gui::startGuiTest(); }

    void theLearnedPaceIsShownAndResetOnAClick_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes forgets it") << true;
        QTest::newRow("no keeps it") << false;
    }
    void theLearnedPaceIsShownAndResetOnAClick() {
        QFETCH(bool, yes);
        gui::GuiFolder f;
        const std::int64_t id = test::storeRunnerTask(f.ctx.folder, 4);
        QVERIFY(id > 0);
        QVERIFY(saveSitePace(f.ctx.folder, {"127.0.0.1", 1, 2, 300, {"请稍后"}, ""}).ok());
        // Another server on the same host taught something else: not this task's pace.
        QVERIFY(saveSitePace(f.ctx.folder, {"127.0.0.1", 2, 1, 5000, {}, ""}).ok());
        TaskStart window(f.ctx, id, false, CAPTURE_MANUAL, nullptr,
                         [](RunnerConfig& config) { config.threads = 8; });
        auto* label = gui::control<QLabel>(window, "ctrl_labPace");
        auto* reset = gui::control<QPushButton>(window, "ctrl_btnResetPace");
        QCOMPARE(label->text(), kLearned);
        QVERIFY(reset->isEnabled());

        f.prompter.queueAnswer(yes ? Answer::Yes : Answer::No);
        reset->click();
        QCOMPARE(f.prompter.titles(), QStringList{QStringLiteral("重置网站节奏")});
        QVERIFY(f.prompter.texts().front().contains(kLearned));
        auto stored = loadSitePace(f.ctx.folder, "127.0.0.1", 1);
        QVERIFY(stored.ok() && stored->has_value());
        const QString line = gui::control<QTextEdit>(window, "ctrl_textProgress")->toPlainText();
        if (yes) {
            QCOMPARE(label->text(), kAtThread);
            QCOMPARE((*stored)->threads, 0);
            QCOMPARE((*stored)->delayMs, std::int64_t{0});
            QCOMPARE((*stored)->signatures, std::vector<std::string>{"请稍后"});
            QVERIFY2(line.contains(QStringLiteral("已重置127.0.0.1:1的下载节奏，按线程设置同时下载8章")),
                     qPrintable(line));
        } else {
            QCOMPARE(label->text(), kLearned);
            QCOMPARE((*stored)->threads, 2);
            QCOMPARE((*stored)->delayMs, std::int64_t{300});
        }
        QCOMPARE((*loadSitePace(f.ctx.folder, "127.0.0.1", 2))->delayMs, std::int64_t{5000});
        gui::verifyPrompterDrained(f.prompter);
    }

    // The pass after a reset starts at Thread; while it runs the button cannot be used.
    void aPassAfterTheResetStartsAtThread() {
        gui::GuiFolder f;
        const std::int64_t id = test::storeRunnerTask(f.ctx.folder, 60);
        QVERIFY(saveSitePace(f.ctx.folder, {"127.0.0.1", 1, 1, 0, {}, ""}).ok());
        auto fake = std::make_shared<test::FakeCapture>();
        QPointer<QPushButton> reset;
        std::vector<bool> enabledDuring;
        fake->during = [&](const std::string&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        };
        TaskStart window(f.ctx, id, false, CAPTURE_MANUAL, nullptr, [fake](RunnerConfig& config) {
            config.threads = 6;
            config.capture = [fake](const std::string& u, const CaptureRequest& r, int t, int n,
                                    const ChapterGate& g,
                                    CaptureAnswer& a) { return (*fake)(u, r, t, n, g, a); };
        });
        reset = gui::control<QPushButton>(window, "ctrl_btnResetPace");
        QCOMPARE(gui::control<QLabel>(window, "ctrl_labPace")->text(),
                 QStringLiteral("网站节奏 127.0.0.1:1：同时1章（线程设置6），沿用上次学得的节奏"));
        f.prompter.queueAnswer(Answer::Yes);
        reset->click();
        window.show();
        QTimer::singleShot(60, &window, [&] { enabledDuring.push_back(reset->isEnabled()); });
        gui::control<QPushButton>(window, "ctrl_btnMulti")->click();
        QVERIFY(window.runner().finished());
        // Past the learned 1 at once; how many overlap on a loaded machine varies.
        QVERIFY2(fake->maxLive() > 1 && fake->maxLive() <= 6, qPrintable(QString::number(fake->maxLive())));
        QCOMPARE(enabledDuring, std::vector<bool>{false});
        gui::verifyPrompterDrained(f.prompter);
    }

    void withPoliteCaptureOffThereIsNoPaceToReset() {
        gui::GuiFolder f;
        const std::int64_t id = test::storeRunnerTask(f.ctx.folder, 2);
        TaskStart window(f.ctx, id, false, CAPTURE_MANUAL, nullptr, [](RunnerConfig& config) {
            config.threads = 3;
            config.polite = PoliteOptions{false, {}};
        });
        QCOMPARE(gui::control<QLabel>(window, "ctrl_labPace")->text(),
                 QStringLiteral("礼貌捕获已关闭：按线程设置同时下载3章"));
        QVERIFY(!gui::control<QPushButton>(window, "ctrl_btnResetPace")->isEnabled());
        gui::verifyPrompterDrained(f.prompter);
    }
};

QTEST_MAIN(TaskWindowPaceTest)
#include "task_window_pace_test.moc"

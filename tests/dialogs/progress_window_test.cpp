// The progress window: bar and label updates, and Cancel stopping the loop that drives it.

#include "dialogs/progress_window.h"
#include "support/gui/gui_fixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using namespace tomewick;

class ProgressWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { gui::startGuiTest(); }

    void updatesBarAndLabel() {
        ScriptedPrompter prompter;
        progressWindow w(&prompter, QStringLiteral("读取目录"), 4, nullptr, 2);
        w.show();
        w.progressUpdate1(1, QStringLiteral("x"));
        QCOMPARE(gui::control<QLabel>(w, "ctrl_label1")->text(), QStringLiteral("25.00% x"));
        QCOMPARE(gui::control<QProgressBar>(w, "ctrl_bar1")->value(), 75);
        QCOMPARE(gui::control<QProgressBar>(w, "ctrl_bar1")->maximum(), 300);
        w.progressUpdate2(3, QString());
        QCOMPARE(gui::control<QProgressBar>(w, "ctrl_bar2")->value(), 225);
        QCOMPARE(gui::control<QLabel>(w, "ctrl_label2")->text(), QString());  // empty text leaves the label
        QCOMPARE(w.size(), QSize(350, 118));
        w.close();
    }

    // A loop drives the window through ProgressReporter; the user presses Cancel during step 3 and
    // answers No, then Yes during step 6.
    void cancelStopsTheDrivingLoop() {
        ScriptedPrompter prompter;
        progressWindow w(&prompter, QStringLiteral("导入"), 10);
        ProgressReporter& reporter = w;
        reporter.open("导入预设网站", 10);
        QCOMPARE(w.windowTitle(), QStringLiteral("导入预设网站"));
        prompter.queueAnswer(Answer::No);
        prompter.queueAnswer(Answer::Yes);
        int steps = 0;
        for (int i = 1; i <= 10 && !reporter.cancelled(); ++i) {
            if (i == 3 || i == 6) {
                QTimer::singleShot(0, gui::control<QPushButton>(w, "ctrl_btnCancel"), &QPushButton::click);
            }
            reporter.update(i, "第" + std::to_string(i) + "项");
            steps = i;
        }
        reporter.close();
        QCOMPARE(steps, 6);
        QVERIFY(!w.isGo());
        QVERIFY(!w.isVisible());
        QCOMPARE(prompter.titles(), (QStringList{QStringLiteral("操作中止"), QStringLiteral("操作中止")}));
        QCOMPARE(prompter.texts().first(), QStringLiteral("是否中止当前操作?"));
        // updates after the cancel change nothing
        const int value = gui::control<QProgressBar>(w, "ctrl_bar1")->value();
        w.progressUpdate1(10, QStringLiteral("late"));
        QCOMPARE(gui::control<QProgressBar>(w, "ctrl_bar1")->value(), value);
        QVERIFY(prompter.unexpected().isEmpty());
    }

    void escapeAndFrameAsk() {
        ScriptedPrompter prompter;
        progressWindow w(&prompter, QStringLiteral("t"), 2);
        w.show();
        prompter.queueAnswer(Answer::No);
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isGo());
        QVERIFY(w.isVisible());
        prompter.queueAnswer(Answer::Yes);
        QWidget* asWidget = &w;
        asWidget->close();  // the window frame
        QVERIFY(!w.isGo());
        QVERIFY(!w.isVisible());
        QVERIFY(prompter.unexpected().isEmpty());
        QCOMPARE(prompter.pendingAnswers(), 0);
    }

    void zeroStepsShowsTheTextAlone() {
        ScriptedPrompter prompter;
        progressWindow w(&prompter, QStringLiteral("t"), 0);
        w.progressUpdate1(0, QStringLiteral("等待"));
        QCOMPARE(gui::control<QLabel>(w, "ctrl_label1")->text(), QStringLiteral("等待"));
        QCOMPARE(gui::control<QProgressBar>(w, "ctrl_bar1")->value(), 0);
    }
};

QTEST_MAIN(ProgressWindowTest)
#include "progress_window_test.moc"

// The task window and refused chapters that are real: a one-line chapter refused before a close is
// kept after the reopen, not refused again; 重新捕获这些章节 keeps a copy that comes back the same and
// does not list it again; 保留这些章节 keeps the listed chapters as they are, never a block page two
// chapters return. Against a real HTTP server.

#include "tasks/window/task_window.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include <fstream>
#include <memory>
#include <sstream>

#include "support/gui/gui_fixture.h"
#include "support/refusal_site.h"
#include "support/virtual_clock.h"
#include "tasks/capture_runner.h"
#include "tasks/integrity_text.h"

namespace fs = std::filesystem;
using namespace tomewick;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One capture at a time on a virtual clock, so the median is known before chapter 7.
std::function<void(RunnerConfig&)> oneAtATime(test::VirtualClock& clock) {
    return [&clock](RunnerConfig& config) {
        config.threads = 1;
        config.timeout = 5;
        config.tries = 1;
        config.clock = clock.runnerClock();
        config.pumpIntervalMs = 5;
    };
}

// The report's lines as "row kind" ("7 保留").
QStringList reportLines(const QObject& w) {
    QStringList lines;
    QTreeWidget* tree = gui::control<QTreeWidget>(w, "ctrl_treeReport");
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        lines << tree->topLevelItem(i)->text(0) + QLatin1Char(' ') + tree->topLevelItem(i)->text(1);
    }
    return lines;
}

}  // namespace

class TaskWindowRefusalsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<gui::GuiFolder> f;

    QPushButton* button(const QObject& w, const char* name) { return gui::control<QPushButton>(w, name); }
    void runPass(TaskStart& w) {
        QTest::mouseClick(button(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
    }

private slots:
    void initTestCase() { gui::startGuiTest(); }
    void init() { f = std::make_unique<gui::GuiFolder>(); }
    void cleanup() {
        gui::verifyPrompterDrained(f->prompter);
        f.reset();
    }

    void aChapterRefusedBeforeACloseIsKeptAfterTheReopen() {
        test::RefusalSite site;
        site.textOf = [](int chapter, int) -> std::optional<std::string> {
            return chapter == 7 ? std::optional<std::string>(test::kOneLineChapter) : std::nullopt;
        };
        const auto id = site.storeBook(f->ctx.folder, 9);
        test::VirtualClock clock;
        {
            TaskStart w(f->ctx, id, false, CAPTURE_MANUAL, nullptr, oneAtATime(clock));
            runPass(w);
            QCOMPARE(w.runner().rejectedCount(ChapterRejection::TooShort), 1);
            QVERIFY(reportLines(w).contains(QStringLiteral("7 拒收")));
            QSignalSpy closed(&w, &QDialog::finished);
            f->prompter.queueAnswer(Answer::Yes);
            QTest::mouseClick(button(w, "ctrl_btnClose"), Qt::LeftButton);
            QTRY_COMPARE(closed.count(), 1);
            QVERIFY(!w.isOK());
        }
        QCOMPARE(f->prompter.titles(), QStringList{QStringLiteral("放弃下载")});

        TaskStart w(f->ctx, id, false, CAPTURE_MANUAL, nullptr, oneAtATime(clock));
        runPass(w);
        QVERIFY2(w.runner().finished(), w.runner().lastOutputError().c_str());
        QCOMPARE(w.runner().rejectedCount(), 0);  // decided: not refused again
        QCOMPARE(site.visits(7), 2);
        QCOMPARE(reportLines(w), QStringList{QStringLiteral("7 保留")});
        QVERIFY(gui::control<QLabel>(w, "ctrl_lblSummary")->text().contains(QStringLiteral("保留1章")));
        QVERIFY(!button(w, "ctrl_btnRecapture")->isEnabled());
        QVERIFY(readAll(loadTask(f->ctx.folder, id)->filename).find("请假一天，明天补更。") !=
                std::string::npos);
        QCOMPARE(f->prompter.titles().size(), 1);  // no question about the book
    }

    void recaptureKeepsACopyThatComesBackTheSameAndListsItNoMore() {
        test::RefusalSite site;
        site.textOf = [](int chapter, int) -> std::optional<std::string> {
            return chapter == 9 ? std::optional<std::string>(test::refusalStory(3)) : std::nullopt;
        };
        const auto id = site.storeBook(f->ctx.folder, 9);
        test::VirtualClock clock;
        TaskStart w(f->ctx, id, false, CAPTURE_MANUAL, nullptr, oneAtATime(clock));
        runPass(w);
        QCOMPARE(reportLines(w), QStringList{QStringLiteral("9 拒收")});
        QPushButton* again = button(w, "ctrl_btnRecapture");
        QVERIFY(again->isEnabled());
        QTest::mouseClick(again, Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
        QVERIFY2(w.runner().finished(), w.runner().lastOutputError().c_str());
        QCOMPARE(site.visits(9), 2);
        QCOMPARE(reportLines(w), QStringList{QStringLiteral("9 保留")});
        QVERIFY(!again->isEnabled());
        QVERIFY(w.runner().integrityReport().toRecapture().empty());
    }

    void keepListedKeepsTheRefusedChaptersButNotASharedBlockPage() {
        test::RefusalSite site;
        // Chapter 9 says something else on each visit; chapters 3 and 5 return one block page.
        site.textOf = [](int chapter, int visit) -> std::optional<std::string> {
            if (chapter == 9) {
                return "第9章 请假" + std::to_string(visit) + "天，明天补更。";
            }
            if (chapter == 3 || chapter == 5) {
                return test::kBlockPageText;
            }
            return std::nullopt;
        };
        const auto id = site.storeBook(f->ctx.folder, 9);
        test::VirtualClock clock;
        TaskStart w(f->ctx, id, false, CAPTURE_MANUAL, nullptr, oneAtATime(clock));
        runPass(w);
        QPushButton* keep = button(w, "ctrl_btnKeepListed");
        QCOMPARE(keep->text(), QStringLiteral("保留这些章节"));
        QVERIFY(keep->isEnabled());
        QTest::mouseClick(keep, Qt::LeftButton);
        QVERIFY(!w.runner().busy());
        QVERIFY(w.runner().rows()[8].complete);
        QVERIFY(!w.runner().finished());
        QCOMPARE(reportLines(w),
                 (QStringList{QStringLiteral("3 拒收"), QStringLiteral("5 拒收"), QStringLiteral("9 保留")}));
        QVERIFY(!keep->isEnabled());  // a block page two chapters return is never kept
        const QString line = gui::control<QTextEdit>(w, "ctrl_textProgress")->toPlainText();
        QVERIFY2(line.contains(QStringLiteral("已保留1个章节，仍有2个章节需要重新捕获")), qPrintable(line));
        const fs::path file = fs::path(w.runner().saveFolder()) / w.runner().rows()[8].filename;
        QVERIFY(readAll(file).find("请假1天") != std::string::npos);

        // The site mended, the rest comes in and the book is written.
        site.textOf = {};
        QTest::mouseClick(button(w, "ctrl_btnRecapture"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
        QVERIFY2(w.runner().finished(), w.runner().lastOutputError().c_str());
        QVERIFY(readAll(loadTask(f->ctx.folder, id)->filename).find("请假1天") != std::string::npos);
    }
};

QTEST_MAIN(TaskWindowRefusalsTest)
#include "task_window_refusals_test.moc"

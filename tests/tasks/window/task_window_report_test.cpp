// The task window and the polite capture: the site's pause counted down in the status line, the
// integrity report as a list, the question before a broken book is written (a kept text another
// chapter returned later), 重新捕获这些章节, and an illustration that did not arrive named without a
// question.

#include "tasks/window/task_window.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include <fstream>
#include <memory>
#include <mutex>
#include <set>

#include "gui/list_helpers.h"
#include "support/gui/gui_fixture.h"
#include "support/virtual_clock.h"
#include "tasks/capture_runner.h"
#include "tasks/integrity_text.h"
#include "tasks/task_fixture.h"

namespace fs = std::filesystem;
using namespace tomewick;

namespace {

int chapterOf(const std::string& url) {
    return std::stoi(url.substr(url.rfind('/') + 1));
}

// A chapter of a few thousand characters, different for each chapter.
std::string storyText(int chapter) {
    std::string text = "\n";
    for (int line = 0; line < 40; ++line) {
        text += "第" + std::to_string(chapter) + "章第" + std::to_string(line) +
                "段，夜色渐深，旅人仍在赶路，山风吹过林梢。\n";
    }
    return text;
}

struct Capture {
    test::VirtualClock clock;
    std::shared_ptr<test::FakeCapture> fake = std::make_shared<test::FakeCapture>();

    Capture() {
        fake->textOf = [](const std::string& url) { return storyText(chapterOf(url)); };
    }
    // One capture at a time: the median is known before the chapters the tests spoil.
    int threads = 0;
    std::function<void(RunnerConfig&)> adjust() {
        return [this](RunnerConfig& config) {
            if (threads > 0) {
                config.threads = threads;
            }
            config.clock = clock.runnerClock();
            config.pumpIntervalMs = 5;
            auto fakeRef = fake;
            config.capture = [fakeRef](const std::string& u, const CaptureRequest& r, int t, int n,
                                       const ChapterGate& gate, CaptureAnswer& answer) {
                return (*fakeRef)(u, r, t, n, gate, answer);
            };
        };
    }
};

}  // namespace

class TaskWindowReportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<gui::GuiFolder> f;

    QPushButton* button(const QObject& w, const char* name) { return gui::control<QPushButton>(w, name); }
    QTreeWidget* report(const QObject& w) { return gui::control<QTreeWidget>(w, "ctrl_treeReport"); }

private slots:
    void initTestCase() { gui::startGuiTest(); }
    void init() { f = std::make_unique<gui::GuiFolder>(); }
    void cleanup() {
        gui::verifyPrompterDrained(f->prompter);
        f.reset();
    }

    void aMissingIllustrationIsListedAndTheBookWritten() {
        const auto id = test::storeRunnerTask(f->ctx.folder, 3, SAVE_MERGE_KEEP);
        const fs::path save = loadTask(f->ctx.folder, id)->save;
        Capture c;
        // What the chapter capture leaves when one of chapter 2's images does not arrive.
        c.fake->during = [save](const std::string& url) {
            if (chapterOf(url) == 2) {
                fs::create_directories(save / "images");
                std::ofstream(save / "images" / "missing.txt") << "2-1.png\thttp://127.0.0.1:1/gone.png\n";
            }
        };
        TaskStart w(f->ctx, id, false, 0, nullptr, c.adjust());
        w.show();
        QTest::mouseClick(button(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
        QVERIFY2(w.runner().finished(), w.runner().lastOutputError().c_str());  // no question was asked
        QVERIFY(!gui::control<QGroupBox>(w, "ctrl_grpReport")->isHidden());
        QCOMPARE(report(w)->topLevelItemCount(), 1);
        QCOMPARE(report(w)->topLevelItem(0)->text(0), QStringLiteral("2"));
        QCOMPARE(report(w)->topLevelItem(0)->text(1), QStringLiteral("插图"));
        QVERIFY2(report(w)->topLevelItem(0)->text(2).contains(QStringLiteral("插图 2-1.png 未能获取")),
                 qPrintable(report(w)->topLevelItem(0)->text(2)));
        QVERIFY(fs::is_regular_file(loadTask(f->ctx.folder, id)->filename));
    }

    void thePauseCountsDownInTheStatusLine() {
        const auto id = test::storeRunnerTask(f->ctx.folder, 12);
        Capture c;
        std::atomic<int> asked{0};
        c.fake->statusOf = [&](const std::string& url, std::string& retryAfter) -> long {
            if (chapterOf(url) == 5 && asked++ == 0) {
                retryAfter = "3";
                return 429;
            }
            return 200;
        };
        TaskStart w(f->ctx, id, false, 0, nullptr, c.adjust());
        auto* line = gui::control<QTextEdit>(w, "ctrl_textProgress");
        QStringList seen;
        connect(line, &QTextEdit::textChanged, this, [&] {
            if (seen.isEmpty() || seen.last() != line->toPlainText()) {
                seen << line->toPlainText();
            }
        });
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int listBefore = gui::control<QTreeWidget>(w, "ctrl_treeChapters")->height();
        // Low on the screen, as a window the user dragged down: the report must not push it off.
        const QRect screenRoom = w.screen()->availableGeometry();
        w.move(w.x(), screenRoom.bottom() - w.height() / 2);
        QTest::mouseClick(button(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
        for (const char* text : {"网站要求暂停3秒", "网站要求暂停2秒", "网站要求暂停1秒"}) {
            QVERIFY2(seen.contains(QString::fromUtf8(text)), qPrintable(seen.join(" | ")));
        }
        const int paused = static_cast<int>(seen.indexOf(QStringLiteral("网站要求暂停1秒")));
        QVERIFY(paused + 1 < seen.size());  // the line moved on once capture went on
        QVERIFY(!line->toPlainText().startsWith(QStringLiteral("网站要求暂停")));
        // The chapter the site turned away is missing after this pass; the retry completes the book.
        QVERIFY(!gui::control<QGroupBox>(w, "ctrl_grpReport")->isHidden());
        // With the report open the list keeps its rows (within half a row): the window grows by the report
        // where the screen has room, else the splitter shares the height.
        QApplication::processEvents();
        const int listHeight = gui::control<QTreeWidget>(w, "ctrl_treeChapters")->height();
        const bool grew = w.height() > 600;
        QVERIFY2(grew ? listHeight > listBefore - 10 : listHeight >= report(w)->height(),
                 qPrintable(QStringLiteral("%1 of %2, report %3, window %4")
                                .arg(listHeight)
                                .arg(listBefore)
                                .arg(report(w)->height())
                                .arg(w.height())));
        QVERIFY2(w.frameGeometry().bottom() <= screenRoom.bottom() && w.y() >= screenRoom.top(),
                 qPrintable(QStringLiteral("window at %1, %2 high, screen to %3")
                                .arg(w.y())
                                .arg(w.frameGeometry().height())
                                .arg(screenRoom.bottom())));
        QCOMPARE(report(w)->topLevelItem(0)->text(0), QStringLiteral("5"));
        QCOMPARE(report(w)->topLevelItem(0)->text(1), QStringLiteral("缺失"));
        QTest::mouseClick(button(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
        QVERIFY2(w.runner().finished(), integritySummary(w.runner().integrityReport()).c_str());
        // The chapter shown red after the first pass is red no longer.
        QTreeWidgetItem* fifth = gui::control<QTreeWidget>(w, "ctrl_treeChapters")->topLevelItem(4);
        QCOMPARE(rowTag(fifth), QStringLiteral("odd"));
        QVERIFY(fifth->foreground(1) != QBrush(Qt::red));
        // A clean book names nothing: no report under the list.
        QVERIFY(gui::control<QGroupBox>(w, "ctrl_grpReport")->isHidden());
    }

    void aBrokenBookIsListedAskedAboutAndCapturedAgain() {
        const auto id = test::storeRunnerTask(f->ctx.folder, 12, 2);
        Capture c;
        c.threads = 1;
        std::atomic<bool> fixed{false};
        std::atomic<int> visits9{0};
        // Chapter 7 is an ad page until the site is fixed: refused, then kept the second time; then
        // chapter 9, which failed first, returns that page too, so it is no chapter's own text.
        std::string ad = "\n本章正在手打中，请稍后刷新。";
        c.fake->failOnce.insert("http://127.0.0.1:1/c/9.html");
        c.fake->textOf = [&](const std::string& url) {
            const int i = chapterOf(url);
            if (i == 9 && visits9++ == 1) {
                return ad;
            }
            return i == 7 && !fixed ? ad : storyText(i);
        };
        TaskStart w(f->ctx, id, false, 0, nullptr, c.adjust());
        for (int pass = 0; pass < 2; ++pass) {
            QTest::mouseClick(button(w, "ctrl_btnMulti"), Qt::LeftButton);
            QTRY_VERIFY(!w.runner().busy());
            QVERIFY(!w.runner().finished());
        }
        f->prompter.queueAnswer(Answer::No);
        QTest::mouseClick(button(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());

        // The question came, through the prompter, and No wrote nothing.
        QCOMPARE(f->prompter.titles(), QStringList{QStringLiteral("完整性检查")});
        const QString asked = f->prompter.texts().front();
        QVERIFY2(asked.contains(QStringLiteral("是否仍然生成输出文件")), qPrintable(asked));
        QVERIFY2(asked.contains(QStringLiteral("第7章")), qPrintable(asked));
        QVERIFY(!w.runner().finished());
        QVERIFY(loadTask(f->ctx.folder, id)->filename.empty());

        // The report under the list names chapter 7 and why.
        QVERIFY(!gui::control<QGroupBox>(w, "ctrl_grpReport")->isHidden());
        QTreeWidget* list = report(w);
        QList<QTreeWidgetItem*> seventh;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(0) == QStringLiteral("7")) {
                seventh << list->topLevelItem(i);
            }
        }
        QVERIFY(!seventh.isEmpty());
        QVERIFY2(seventh.front()->text(2).startsWith(QStringLiteral("第7章")),
                 qPrintable(seventh.front()->text(2)));
        QVERIFY(gui::control<QLabel>(w, "ctrl_lblSummary")->text().contains(QStringLiteral("需重新捕获1章")));
        // A double click on the line shows the chapter in the list.
        emit list->itemDoubleClicked(seventh.front(), 2);
        QCOMPARE(gui::control<QTreeWidget>(w, "ctrl_treeChapters")->currentItem()->text(1),
                 QStringLiteral("第7章"));

        // One click captures it again and, the book whole and clean, writes the output unasked.
        fixed = true;
        QPushButton* again = button(w, "ctrl_btnRecapture");
        QCOMPARE(again->text(), QStringLiteral("重新捕获这些章节"));
        QVERIFY(again->isEnabled());
        QTest::mouseClick(again, Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
        QVERIFY2(w.runner().finished(), w.runner().lastOutputError().c_str());
        const auto task = *loadTask(f->ctx.folder, id);
        QVERIFY(fs::exists(task.filename));
        const std::string merged = test::readBytes(task.filename);
        QVERIFY(merged.find("手打中") == std::string::npos);
        QVERIFY(merged.find("第7章第0段") != std::string::npos);
        QCOMPARE(f->prompter.titles().size(), 1);  // asked once, before the fix
    }

    void yesWritesTheBookOverTheReport() {
        const auto id = test::storeRunnerTask(f->ctx.folder, 12, 2);
        Capture c;
        c.threads = 1;
        // Chapter 9's ad page is kept on its second pass, then chapter 11 (which failed first) returns it.
        std::atomic<int> visits11{0};
        const std::string ad = "\n本章正在手打中，请稍后刷新。";
        c.fake->failOnce.insert("http://127.0.0.1:1/c/11.html");
        c.fake->textOf = [&](const std::string& url) {
            const int i = chapterOf(url);
            return i == 9 || (i == 11 && visits11++ == 1) ? ad : storyText(i);
        };
        TaskStart w(f->ctx, id, false, 0, nullptr, c.adjust());
        for (int pass = 0; pass < 2; ++pass) {
            QTest::mouseClick(button(w, "ctrl_btnMulti"), Qt::LeftButton);
            QTRY_VERIFY(!w.runner().busy());
        }
        f->prompter.queueAnswer(Answer::Yes);
        QTest::mouseClick(button(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
        QCOMPARE(f->prompter.titles(), QStringList{QStringLiteral("完整性检查")});
        QVERIFY(w.runner().finished());
        QVERIFY(fs::exists(loadTask(f->ctx.folder, id)->filename));
        QVERIFY(!gui::control<QGroupBox>(w, "ctrl_grpReport")->isHidden());
    }

    // After 暂停 and 多线程开始 the line tells the new pass, also once a site's countdown is over.
    void theLineTellsTheRunningPassAfterAPauseAndACountdown() {
        const auto id = test::storeRunnerTask(f->ctx.folder, 30);
        Capture c;
        c.threads = 1;
        std::atomic<bool> resumed{false};
        std::atomic<int> asked{0};
        c.fake->statusOf = [&](const std::string&, std::string& retryAfter) -> long {
            if (resumed && asked++ == 0) {  // the first capture after the resume is asked to wait
                retryAfter = "2";
                return 429;
            }
            return 200;
        };
        TaskStart w(f->ctx, id, false, 0, nullptr, c.adjust());
        w.show();
        QTreeWidget* list = gui::control<QTreeWidget>(w, "ctrl_treeChapters");
        bool paused = false;
        connect(list, &QTreeWidget::itemChanged, &w, [&](QTreeWidgetItem* item, int column) {
            if (!paused && column == 5 && item->text(5) == QStringLiteral("1") &&
                list->indexOfTopLevelItem(item) >= 15) {
                paused = true;
                QTest::mouseClick(button(w, "ctrl_btnPause"), Qt::LeftButton);
            }
        });
        QTest::mouseClick(button(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
        auto* line = gui::control<QTextEdit>(w, "ctrl_textProgress");
        QVERIFY2(line->toPlainText().contains(QStringLiteral("任务已暂停")), qPrintable(line->toPlainText()));

        QStringList seen;
        connect(line, &QTextEdit::textChanged, this, [&] { seen << line->toPlainText(); });
        resumed = true;
        QTest::mouseClick(button(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
        QVERIFY(!seen.isEmpty());
        // The line is written in pieces: each text seen is compared whole only where it matters.
        const auto firstWith = [&](const QString& part) {
            for (int i = 0; i < seen.size(); ++i) {
                if (seen[i].contains(part)) {
                    return i;
                }
            }
            return -1;
        };
        const int announced = firstWith(QStringLiteral("正在多线程下载"));
        const int countdown = firstWith(QStringLiteral("网站要求暂停1秒"));
        QVERIFY2(announced >= 0 && countdown > announced, qPrintable(seen.join(" | ")));
        for (const QString& text : seen) {
            QVERIFY2(!text.contains(QStringLiteral("任务已暂停")), qPrintable(seen.join(" | ")));
        }
    }

    // Refused captures are counted in the line while the pass runs.
    void refusedCapturesAreCountedInTheLine() {
        const auto id = test::storeRunnerTask(f->ctx.folder, 12);
        Capture c;
        c.threads = 1;
        c.fake->textOf = [](const std::string& url) {
            const int i = chapterOf(url);
            return i == 8 ? std::string("\n访问太频繁，请稍后再试") : storyText(i);
        };
        TaskStart w(f->ctx, id, false, 0, nullptr, c.adjust());
        auto* line = gui::control<QTextEdit>(w, "ctrl_textProgress");
        QStringList seen;
        connect(line, &QTextEdit::textChanged, this, [&] { seen << line->toPlainText(); });
        QTest::mouseClick(button(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
        bool counted = false;
        for (const QString& text : seen) {
            counted = counted || (text.contains(QStringLiteral("拒收1次")) &&
                                  text.contains(QStringLiteral("待重试1章")));
        }
        QVERIFY2(counted, qPrintable(seen.join(" | ")));
    }

    // Captures without any answer: the question, spelt right, and 是 goes on single-threaded at once.
    void yesToTheSwitchQuestionCapturesSingleThreadedAtOnce() {
        const auto id = test::storeRunnerTask(f->ctx.folder, 40);
        Capture c;
        c.threads = 4;
        for (int i = 1; i <= 9; ++i) {
            c.fake->failOnce.insert("http://127.0.0.1:1/c/" + std::to_string(i) + ".html");
        }
        TaskStart w(f->ctx, id, false, 0, nullptr, c.adjust());
        f->prompter.queueAnswer(Answer::Yes);
        QTest::mouseClick(button(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
        QCOMPARE(f->prompter.titles(), QStringList{QStringLiteral("出错章节过多")});
        QVERIFY2(f->prompter.texts().front().contains(QStringLiteral("是否切换到单线程下载模式")),
                 qPrintable(f->prompter.texts().front()));
        QCOMPARE(w.runner().passesRun(), 1);
        QVERIFY2(w.runner().finished(), w.runner().lastOutputError().c_str());
    }
};

QTEST_MAIN(TaskWindowReportTest)
#include "task_window_report_test.moc"

// The task window's book as it stands: a book from the chapters that arrived with a note where each
// missing one belongs, 404s said as such, chapters removed from the task, and another output form
// for a whole book written from its chapter files.

#include "tasks/window/task_window.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

#include "engine/file_utils.h"
#include "support/gui/gui_fixture.h"
#include "support/virtual_clock.h"
#include "tasks/capture_runner.h"
#include "tasks/task_fixture.h"
#include "tasks/zip_writer.h"

namespace fs = std::filesystem;
using namespace tomewick;

namespace {

int chapterOf(const std::string& url) {
    return std::stoi(url.substr(url.rfind('/') + 1));
}

// A chapter text long enough for the checks, its own for each chapter.
std::string storyText(int chapter) {
    std::string text = "\n";
    for (int line = 0; line < 30; ++line) {
        text += "第" + std::to_string(chapter) + "章第" + std::to_string(line) + "段，山路蜿蜒，旅人前行。\n";
    }
    return text;
}

// Chapters in `notFound` answer 404 on every capture.
struct Site {
    test::VirtualClock clock;
    std::shared_ptr<test::FakeCapture> fake = std::make_shared<test::FakeCapture>();

    explicit Site(const std::set<int>& notFound) {
        fake->textOf = [](const std::string& url) { return storyText(chapterOf(url)); };
        for (int i : notFound) {
            fake->failAlways.insert("http://127.0.0.1:1/c/" + std::to_string(i) + ".html");
        }
        fake->statusOf = [notFound](const std::string& url, std::string&) -> long {
            return notFound.contains(chapterOf(url)) ? 404 : 200;
        };
    }
    std::function<void(RunnerConfig&)> adjust() {
        return [this](RunnerConfig& config) {
            config.threads = 2;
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

QPushButton* button(const QObject& w, const char* name) {
    return gui::control<QPushButton>(w, name);
}
QTreeWidget* chapterList(const QObject& w) {
    return gui::control<QTreeWidget>(w, "ctrl_treeChapters");
}
QString statusLine(const QObject& w) {
    return gui::control<QTextEdit>(w, "ctrl_textProgress")->toPlainText();
}

// Right-clicks the row and clicks the pop-up menu's entry `label`; false when there was none.
bool clickMenuEntry(QTreeWidget* list, int row, const QString& label) {
    bool clicked = false;
    QTimer::singleShot(0, list, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            return;
        }
        for (QAction* a : menu->actions()) {
            if (a->text() == label && a->isEnabled()) {
                clicked = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        }
        menu->close();
    });
    const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
    // The right button's press as the window system turns it into a menu request (offscreen does not).
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    const bool closed = QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000);
    return clicked && closed;
}

void selectRows(QTreeWidget* list, const std::vector<int>& rows) {
    list->clearSelection();
    for (int row : rows) {
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    }
}

}  // namespace

class TaskWindowBookTest : public QObject {
    Q_OBJECT

    std::unique_ptr<gui::GuiFolder> f;

private slots:
    void initTestCase() { gui::startGuiTest(); }
    void init() { f = std::make_unique<gui::GuiFolder>(); }
    void cleanup() {
        gui::verifyPrompterDrained(f->prompter);
        f.reset();
    }

    void aBookOfTheArrivedChaptersNotesTheMissingOnesWhereTheyBelong() {
        const auto id = test::storeRunnerTask(f->ctx.folder, 6, SAVE_MERGE_DELETE);
        Site site({3, 5});
        TaskStart w(f->ctx, id, false, CAPTURE_MANUAL, nullptr, site.adjust());
        w.show();
        QVERIFY(!button(w, "ctrl_btnWriteArrived")->isEnabled());  // nothing arrived yet
        QTest::mouseClick(button(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
        QVERIFY(!w.runner().finished());
        // A page the site does not have is said as such; trying another mode would not help.
        QVERIFY2(statusLine(w).contains(QStringLiteral("2个章节页面不存在（404）")),
                 qPrintable(statusLine(w)));
        QVERIFY2(!statusLine(w).contains(QStringLiteral("单线程")), qPrintable(statusLine(w)));

        QPushButton* arrived = button(w, "ctrl_btnWriteArrived");
        QCOMPARE(arrived->text(), QStringLiteral("生成已下载章节"));
        QVERIFY(arrived->isEnabled());
        QTest::mouseClick(arrived, Qt::LeftButton);
        QVERIFY2(statusLine(w).contains(QStringLiteral("已用4个已下载章节生成输出，缺失2个章节")),
                 qPrintable(statusLine(w)));

        const auto task = *loadTask(f->ctx.folder, id);
        const fs::path book = fs::path(task.save) / "测试书.txt";
        QCOMPARE(fs::path(task.filename), book);
        const std::string text = *getTextfileContent(book, "UTF-8");
        std::size_t at = 0;
        for (const std::string part :
             {"第1章第0段", "第2章第0段", "【本章缺失：第3章，页面不存在（404）】", "第4章第0段",
              "【本章缺失：第5章，页面不存在（404）】", "第6章第0段"}) {
            const std::size_t found = text.find(part, at);
            QVERIFY2(found != std::string::npos, part.c_str());
            at = found;
        }
        // The chapter files are kept for the whole book later, and the task is not finished.
        for (const char* file : {"1 第1章.txt", "2 第2章.txt", "4 第4章.txt", "6 第6章.txt"}) {
            QVERIFY2(fs::exists(fs::path(task.save) / file), file);
        }
        QVERIFY(!w.runner().finished());
        // The integrity report lists the missing chapters.
        QVERIFY(!gui::control<QGroupBox>(w, "ctrl_grpReport")->isHidden());
        auto* lines = gui::control<QTreeWidget>(w, "ctrl_treeReport");
        QCOMPARE(lines->topLevelItemCount(), 2);
        QCOMPARE(lines->topLevelItem(0)->text(0), QStringLiteral("3"));
        QCOMPARE(lines->topLevelItem(1)->text(0), QStringLiteral("5"));
        QCOMPARE(lines->topLevelItem(1)->text(1), QStringLiteral("缺失"));
    }

    void removedChaptersLeaveTheTaskAndTheBookIsWrittenWhole() {
        const auto id = test::storeRunnerTask(f->ctx.folder, 6, SAVE_MERGE_KEEP);
        Site site({3, 5});
        TaskStart w(f->ctx, id, false, CAPTURE_MANUAL, nullptr, site.adjust());
        w.show();
        QTest::mouseClick(button(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());

        QTreeWidget* list = chapterList(w);
        // No answers the question: nothing changes.
        selectRows(list, {2, 4});
        f->prompter.queueAnswer(Answer::No);
        QVERIFY(clickMenuEntry(list, 4, QStringLiteral("从任务中删除")));
        QCOMPARE(list->topLevelItemCount(), 6);
        QCOMPARE(loadChapters(f->ctx.folder, id)->size(), 6U);

        f->prompter.queueAnswer(Answer::Yes);
        QVERIFY(clickMenuEntry(list, 4, QStringLiteral("从任务中删除")));
        QCOMPARE(f->prompter.titles(), (QStringList{QStringLiteral("删除章节"), QStringLiteral("删除章节")}));
        QVERIFY2(f->prompter.texts().back().contains(QStringLiteral("2个章节（第3章、第5章）")),
                 qPrintable(f->prompter.texts().back()));
        QCOMPARE(list->topLevelItemCount(), 4);
        QCOMPARE(list->topLevelItem(2)->text(1), QStringLiteral("第4章"));
        QCOMPARE(list->topLevelItem(2)->text(3), QStringLiteral("3 第4章.txt"));
        QCOMPARE(loadTask(f->ctx.folder, id)->chapter, 4);
        QVERIFY2(statusLine(w).contains(QStringLiteral("已从任务中删除2个章节")), qPrintable(statusLine(w)));
        QVERIFY(!button(w, "ctrl_btnWriteArrived")->isEnabled());  // the book is whole now

        QTest::mouseClick(button(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
        QVERIFY2(w.runner().finished(), w.runner().lastOutputError().c_str());
        const auto task = *loadTask(f->ctx.folder, id);
        const std::string text = *getTextfileContent(task.filename, "UTF-8");
        QVERIFY(text.find("第4章第0段") != std::string::npos);
        QVERIFY(text.find("第3章") == std::string::npos);
        QVERIFY(text.find("本章缺失") == std::string::npos);
        QCOMPARE(site.fake->calls().size(), 6U);  // the first pass only: nothing was fetched again
    }

    void aWholeBookTakesAnotherFormWithoutFetching() {
        const auto id = test::storeRunnerTask(f->ctx.folder, 4, SAVE_MERGE_KEEP);
        Site site({});
        {
            TaskStart first(f->ctx, id, false, CAPTURE_MULTI, nullptr, site.adjust());
            first.exec();
            QVERIFY(first.isOK());
        }
        const auto calls = site.fake->calls().size();
        TaskStart w(f->ctx, id, true, CAPTURE_MANUAL, nullptr, site.adjust());
        w.setQuietCloseMs(0);
        w.show();
        auto* forms = gui::control<QComboBox>(w, "ctrl_cbbSaveModel");
        QVERIFY(forms->isEnabled());
        QVERIFY(!gui::control<QLineEdit>(w, "ctrl_entrySavePath")->isEnabled());
        // Down to the ZIP of the chapter files, chosen with the keyboard.
        forms->setFocus();
        QTest::keyClick(forms, Qt::Key_Down);
        QCOMPARE(forms->currentIndex(), SAVE_ZIP_KEEP);
        auto task = *loadTask(f->ctx.folder, id);
        QCOMPARE(task.saveModel, SAVE_ZIP_KEEP);
        QCOMPARE(fs::path(task.filename), fs::path(task.save) / "测试书.zip");
        QCOMPARE(readZipArchive(task.filename)->size(), 4U);
        QVERIFY(statusLine(w).contains(QStringLiteral("已将所有章节压缩打包。")));
        QCOMPARE(site.fake->calls().size(), calls);

        // A form that deletes the chapter files, then another: the chapters are only in the archive now.
        QTest::keyClick(forms, Qt::Key_Down);
        QCOMPARE(loadTask(f->ctx.folder, id)->saveModel, SAVE_ZIP_DELETE);
        QVERIFY(!fs::exists(fs::path(task.save) / "1 第1章.txt"));
        QTest::keyClick(forms, Qt::Key_Up);
        QCOMPARE(forms->currentIndex(), SAVE_ZIP_DELETE);
        QCOMPARE(loadTask(f->ctx.folder, id)->saveModel, SAVE_ZIP_DELETE);
        QVERIFY2(statusLine(w).contains(QStringLiteral("未保留章节文件")), qPrintable(statusLine(w)));
        QCOMPARE(site.fake->calls().size(), calls);
        QTest::mouseClick(button(w, "ctrl_btnClose"), Qt::LeftButton);
    }
};

QTEST_MAIN(TaskWindowBookTest)
#include "task_window_book_test.moc"

#include "tasks/window/task_window.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>

#include "demo_site/demo_site.h"
#include "engine/file_utils.h"
#include "storage/db_operations.h"
#include "storage/rule_set.h"
#include "storage/task_store.h"
#include "support/demo_rules.h"
#include "support/gui/gui_fixture.h"
#include "support/temp_dir.h"
#include "tasks/capture_runner.h"
#include "tasks/zip_writer.h"

namespace fs = std::filesystem;
using namespace tomewick;

namespace {

struct Folder : gui::GuiFolder {
    Folder() { fs::create_directories(ctx.folder.downloadDir()); }

    // Chapters at these addresses, read by the rules of the demo site's first book (three pages a chapter).
    std::int64_t addTask(const std::string& name, const std::vector<std::string>& urls, int saveModel) {
        test::SampleTask task;
        task.name = name;
        task.chapterUrls = urls;
        task.saveModel = saveModel;
        task.rules = test::demoRuleList(test::demoBook("utf8"), "UTF-8");
        auto id = test::storeSampleTask(ctx.folder, task);
        return id ? *id : 0;
    }

    std::int64_t completeCount(std::int64_t id) {
        auto c = loadTaskCount(ctx.folder, id);
        return c ? c->complete : -1;
    }
};

std::vector<std::string> demoUrls(const demo::DemoSite& site) {
    std::vector<std::string> urls;
    const auto& book = site.books().front();
    for (std::size_t i = 1; i <= book.chapterTitles.size(); ++i) {
        urls.push_back(site.url("/" + book.id + "/" + std::to_string(i) + ".html"));
    }
    return urls;
}

QPushButton* button(const QObject& window, const char* name) {
    return gui::control<QPushButton>(window, name);
}

QTreeWidget* chapterList(const QObject& window) {
    return gui::control<QTreeWidget>(window, "ctrl_treeChapters");
}
QLineEdit* savePathEntry(const QObject& window) {
    return gui::control<QLineEdit>(window, "ctrl_entrySavePath");
}
QComboBox* saveModelBox(const QObject& window) {
    return gui::control<QComboBox>(window, "ctrl_cbbSaveModel");
}
QTextEdit* progressLine(const QObject& window) {
    return gui::control<QTextEdit>(window, "ctrl_textProgress");
}

QString shownText(QTextEdit* view) {
    return view->toPlainText();
}

// The task as `tomewick-cli add` stores it (form 6); stored here instead when the tool is not built.
// Returns the book name.
QString addByCli(Folder& f, const demo::DemoSite& site) {
    const auto& book = site.books().front();
    const char* bin = std::getenv("TOMEWICK_BIN_DIR");
    const QString cli = QString::fromUtf8(bin ? bin : "") + "/tomewick-cli";
    if (!bin || !QFileInfo::exists(cli)) {
        f.addTask(book.name, demoUrls(site), 6);
        return QString::fromStdString(book.name);
    }
    QStringList args = {"--program-dir", QString::fromStdString(f.dir.path().string()),
                        "add",           QString::fromStdString(site.url(book.tocPath)),
                        "--save-model",  "6"};
    for (const std::string& arg : test::demoRuleArgs(book)) {
        args << QString::fromStdString(arg);
    }
    QProcess add;
    add.start(cli, args);
    if (!add.waitForFinished(60000) || add.exitCode() != 0) {
        return {};
    }
    return QString::fromStdString(book.name);
}

}  // namespace

class TaskWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installFontFallbacks(); }

    void smartModeRunsToTheEndAndWritesTheBook() {
        demo::DemoSite site(demo::DemoOptions{0, 9, 0});
        QVERIFY(site.start() > 0);
        Folder f;
        const auto urls = demoUrls(site);
        const QString name = addByCli(f, site);
        QVERIFY(!name.isEmpty());
        const std::int64_t id = 1;
        TaskStart window(f.ctx, id, false, CAPTURE_SMART);
        QCOMPARE(window.windowTitle(), QStringLiteral("任务捕获窗口——《%1》").arg(name));
        QCOMPARE(chapterList(window)->topLevelItemCount(), static_cast<int>(urls.size()));
        QCOMPARE(saveModelBox(window)->currentIndex(), 6);
        window.exec();  // the automatic mode finishes the window by itself
        QVERIFY(window.isOK());
        QVERIFY(f.prompter.unexpected().isEmpty());
        QCOMPARE(f.completeCount(id), static_cast<std::int64_t>(urls.size()));
        for (int i = 0; i < chapterList(window)->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = chapterList(window)->topLevelItem(i);
            QCOMPARE(item->text(5), QStringLiteral("1"));
            QVERIFY(!item->text(4).isEmpty());
        }
        auto task = loadTask(f.ctx.folder, id);
        QVERIFY(task.ok());
        QCOMPARE(fs::path(task->filename), fs::path(task->save) / (name.toStdString() + ".epub"));
        QVERIFY(readZipArchive(task->filename).ok());
        if (fs::exists("/usr/bin/epubcheck")) {
            QProcess check;
            check.start("java", {"-jar", "/usr/bin/epubcheck", "-q", QString::fromStdString(task->filename)});
            QVERIFY(check.waitForFinished(120000));
            QCOMPARE(check.exitCode(), 0);
        }
        QVERIFY(shownText(progressLine(window)).contains(QStringLiteral("已生成 epub 电子文档。")));
        auto log = getDatabFromSQL(f.ctx.folder, "SELECT capture FROM log WHERE task_id=?", {SqlValue{id}});
        QVERIFY(log.ok() && !log->empty());
        QCOMPARE(sqlInt(log->front().front()), static_cast<std::int64_t>(urls.size()));
    }

    void finishedTaskOpensInViewModeAndClosesWithoutAsking() {
        demo::DemoSite site;
        QVERIFY(site.start() > 0);
        Folder f;
        const auto urls = demoUrls(site);
        const auto id = f.addTask("书", urls, 0);
        {
            TaskStart first(f.ctx, id, false, CAPTURE_SINGLE);
            first.exec();
            QVERIFY(first.isOK());
        }
        TaskStart window(f.ctx, id, true, CAPTURE_MANUAL);
        window.setQuietCloseMs(0);
        window.show();
        QTest::qWait(50);
        QVERIFY(!button(window, "ctrl_btnMulti")->isEnabled());
        QVERIFY(!button(window, "ctrl_btnSingle")->isEnabled());
        QVERIFY(!button(window, "ctrl_btnPause")->isEnabled());
        QCOMPARE(button(window, "ctrl_btnClose")->text(), QStringLiteral(" 关  闭"));
        QVERIFY(!savePathEntry(window)->isEnabled());
        QVERIFY(!gui::control<QComboBox>(window, "ctrl_cbbCode")->isEnabled());
        // The book is whole: only its output form may change (written from the chapter files).
        QVERIFY(saveModelBox(window)->isEnabled());
        // Forced single-threaded re-capture from the menu still works in view mode.
        chapterList(window)->topLevelItem(0)->setSelected(true);
        const int before = site.requestCount();
        window.onCaptureSelectionChapters(1, true);
        QCOMPARE(site.requestCount() - before, 3);
        button(window, "ctrl_btnClose")->click();
        QVERIFY(f.prompter.shown().isEmpty());
        QVERIFY(!window.isVisible());
    }

    void closingAsksAndNoKeepsTheWindowOpen() {
        Folder f;
        const auto id = f.addTask("未完", {"http://127.0.0.1:1/a.html", "http://127.0.0.1:1/b.html"}, 0);
        {
            // Within the first seconds of a manual window closing does not ask.
            TaskStart quiet(f.ctx, id, false, CAPTURE_MANUAL);
            quiet.show();
            button(quiet, "ctrl_btnClose")->click();
            QVERIFY(!quiet.isVisible());
            QVERIFY(f.prompter.shown().isEmpty());
        }
        TaskStart window(f.ctx, id, false, CAPTURE_MANUAL);
        window.setQuietCloseMs(0);
        window.show();
        QTest::qWait(150);
        button(window, "ctrl_btnMulti")->click();  // nothing answers on port 1: both chapters fail
        QCOMPARE(button(window, "ctrl_btnMulti")->text(), QStringLiteral("多线程重试"));
        QCOMPARE(button(window, "ctrl_btnSingle")->text(), QStringLiteral("单线程重试"));
        QVERIFY(button(window, "ctrl_btnMulti")->isEnabled());
        QVERIFY(shownText(progressLine(window))
                    .contains(QStringLiteral("共尝试下载2个章节，其中有2章节未下载成功")));
        // No answer at all is thread trouble: the line names the button that exists.
        QVERIFY(shownText(progressLine(window)).contains(QStringLiteral("尝试无效可换【单线程重试】")));
        QVERIFY(!saveModelBox(window)->isEnabled());  // a fresh start locks the output settings
        f.prompter.queueAnswer(Answer::No);
        button(window, "ctrl_btnClose")->click();
        QVERIFY(window.isVisible());
        QCOMPARE(f.prompter.titles(), QStringList{QStringLiteral("放弃下载")});
        f.prompter.queueAnswer(Answer::Yes);
        button(window, "ctrl_btnClose")->click();
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(!window.isOK());
    }

    void resetWithYesDeletesFilesAndUnlocksSettings() {
        demo::DemoSite site;
        QVERIFY(site.start() > 0);
        Folder f;
        const auto id = f.addTask("重置", demoUrls(site), 2);
        {
            TaskStart first(f.ctx, id, false, CAPTURE_MULTI);
            first.exec();
            QVERIFY(first.isOK());
        }
        const fs::path save = f.ctx.folder.downloadDir() / "重置";
        QVERIFY(fs::exists(save / "重置.txt"));
        TaskStart window(f.ctx, id, false, CAPTURE_MANUAL);
        window.setQuietCloseMs(0);
        window.show();
        QTest::qWait(150);
        // A whole book may change its form; the folder and encoding stay locked until the reset.
        QVERIFY(!savePathEntry(window)->isEnabled());
        f.prompter.queueAnswer(Answer::Yes);
        button(window, "ctrl_btnRedown")->click();
        QCOMPARE(f.completeCount(id), 0);
        QVERIFY(saveModelBox(window)->isEnabled());
        QVERIFY(savePathEntry(window)->isEnabled());
        QVERIFY(fs::is_directory(save));
        QVERIFY(fs::is_empty(save));
        QVERIFY(
            shownText(progressLine(window)).contains(QStringLiteral("已将任务重置，请选择合适的方式下载！")));
        // The merged text written again holds the book once.
        saveModelBox(window)->setCurrentIndex(2);
        button(window, "ctrl_btnMulti")->click();
        QVERIFY(window.isOK());
        const std::string merged = test::readBytes(save / "重置.txt");
        QVERIFY(!merged.empty());
        const std::string firstLine = "（1-1-1）";  // each line of the demo text carries its own mark
        QVERIFY(site.chapterText(site.books().front().id, 0).find(firstLine) != std::string::npos);
        QCOMPARE(static_cast<int>(merged.find(firstLine) != std::string::npos), 1);
        QCOMPARE(merged.find(firstLine), merged.rfind(firstLine));
    }

    void pauseTakesEffectDuringAPassAndStartResumes() {
        demo::DemoSite site(demo::DemoOptions{20, 0, 40});
        QVERIFY(site.start() > 0);
        Folder f;
        std::vector<std::string> urls;
        for (int i = 1; i <= 40; ++i) {
            urls.push_back(site.url("/big/" + std::to_string(i) + ".html"));
        }
        const auto id = f.addTask("暂停", urls, 0);
        TaskStart window(f.ctx, id, false, CAPTURE_MANUAL);
        window.show();
        // Pause as soon as the first chapter shows complete, from inside the running pass.
        bool paused = false;
        QObject::connect(chapterList(window), &QTreeWidget::itemChanged, &window,
                         [&](QTreeWidgetItem* item, int column) {
                             if (!paused && column == 5 && item->text(5) == QStringLiteral("1")) {
                                 paused = true;
                                 button(window, "ctrl_btnPause")->click();
                             }
                         });
        button(window, "ctrl_btnMulti")->click();  // returns once the paused pass has wound down
        QVERIFY(!window.runner().busy());
        QVERIFY(!window.isOK());
        const auto pending = window.runner().pendingIds().size();
        QVERIFY(pending > 0);
        QVERIFY(shownText(progressLine(window)).contains(QStringLiteral("任务已暂停")));
        QVERIFY(button(window, "ctrl_btnMulti")->isEnabled());
        QCOMPARE(window.windowTitle(), QStringLiteral("任务捕获窗口——《暂停》"));
        QCOMPARE(f.completeCount(id) + static_cast<std::int64_t>(pending), 40);
        button(window, "ctrl_btnSingle")->click();  // resume, single-threaded
        QVERIFY(window.isOK());
        QCOMPARE(f.completeCount(id), 40);
        QVERIFY(!button(window, "ctrl_btnMulti")->isEnabled());
        QVERIFY(!button(window, "ctrl_btnSingle")->isEnabled());
    }

    // While a pass runs neither start button can be pressed; Pause can.
    void startButtonsAreDisabledWhileAPassRuns() {
        demo::DemoSite site(demo::DemoOptions{0, 0, 6});
        QVERIFY(site.start() > 0);
        for (int startButton : {0, 1}) {
            Folder f;
            std::vector<std::string> urls;
            for (int i = 1; i <= 6; ++i) {
                urls.push_back(site.url("/big/" + std::to_string(i) + ".html"));
            }
            const auto id = f.addTask("按钮", urls, 0);
            TaskStart window(f.ctx, id, false, CAPTURE_MANUAL);
            window.show();
            QVERIFY(button(window, "ctrl_btnMulti")->isEnabled());
            QVERIFY(button(window, "ctrl_btnSingle")->isEnabled());
            // Looked at from inside the pass, when its first chapter shows complete.
            int seen = 0;
            bool multiEnabled = true, singleEnabled = true, pauseEnabled = false;
            QString title;
            QObject::connect(chapterList(window), &QTreeWidget::itemChanged, &window,
                             [&](QTreeWidgetItem* item, int column) {
                                 if (seen == 0 && column == 5 && item->text(5) == QStringLiteral("1")) {
                                     ++seen;
                                     multiEnabled = button(window, "ctrl_btnMulti")->isEnabled();
                                     singleEnabled = button(window, "ctrl_btnSingle")->isEnabled();
                                     pauseEnabled = button(window, "ctrl_btnPause")->isEnabled();
                                     title = window.windowTitle();
                                 }
                             });
            button(window, startButton == 0 ? "ctrl_btnMulti" : "ctrl_btnSingle")->click();
            QCOMPARE(seen, 1);
            QVERIFY(window.runner().busy() == false);
            QVERIFY(!multiEnabled);
            QVERIFY(!singleEnabled);
            QVERIFY(pauseEnabled);
            QVERIFY(title.endsWith(startButton == 0 ? QStringLiteral("【多线程下载中】")
                                                    : QStringLiteral("【单线程下载中】")));
            QVERIFY(window.isOK());
        }
    }

    // Enter on the chapter list or in the save folder entry presses no button (no chooser, no pass).
    void enterPressesNoButton() {
        Folder f;
        const auto id = f.addTask("回车", {"http://127.0.0.1:1/a.html"}, 0);
        TaskStart window(f.ctx, id, false, CAPTURE_MANUAL);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        chapterList(window)->setCurrentItem(chapterList(window)->topLevelItem(0));
        for (QWidget* field :
             {static_cast<QWidget*>(chapterList(window)), static_cast<QWidget*>(savePathEntry(window))}) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY2(f.prompter.shown().isEmpty(), qPrintable(f.prompter.titles().join("; ")));
            QVERIFY(!window.runner().busy());
            QVERIFY(saveModelBox(window)->isEnabled());  // no pass was started
            QVERIFY(window.isVisible());
        }
    }

    // "浏览" on a folder that is missing: asks to create it when the folder above exists (also when
    // the entry ends in a separator), never when that is missing too; the chooser's answer is taken.
    void browseOffersToCreateAMissingFolder() {
        struct Case {
            std::string entry;    // below the download folder
            QString asked;        // the folder named in the question; empty: no question
            std::string created;  // made by the Yes answer
            QString chosen;       // the chooser's answer
        };
        const Case cases[] = {
            {"新", QStringLiteral("新"), "新", QString()},
            {"新二/", QStringLiteral("新二"), "新二", QString()},
            {"无/更无", QString(), "", QString()},
            {"无/更无", QString(), "", QStringLiteral("/somewhere/else")},
        };
        for (const Case& c : cases) {
            Folder f;
            const auto id = f.addTask("浏览", {"http://127.0.0.1:1/a.html"}, 0);
            TaskStart window(f.ctx, id, false, CAPTURE_MANUAL);
            QPushButton* browse = button(window, "ctrl_btnBrowse");
            QCOMPARE(browse->text(), QStringLiteral("浏览"));
            const QString entry = QString::fromStdString((f.ctx.folder.downloadDir() / c.entry).string());
            savePathEntry(window)->setText(entry);
            if (!c.asked.isEmpty()) {
                f.prompter.queueAnswer(Answer::Yes);
            }
            f.prompter.queuePath(c.chosen);
            browse->click();
            QStringList expected;
            if (!c.asked.isEmpty()) {
                expected << QStringLiteral("创建文件夹");
            }
            expected << QStringLiteral("指定存放位置");
            QCOMPARE(f.prompter.titles(), expected);
            if (!c.asked.isEmpty()) {
                QVERIFY(f.prompter.texts().front().startsWith(
                    QStringLiteral("“%1”文件夹不存在，是否要创建？\n").arg(c.asked)));
                QVERIFY(fs::is_directory(f.ctx.folder.downloadDir() / c.created));
            }
            QCOMPARE(savePathEntry(window)->text(), c.chosen.isEmpty() ? entry : c.chosen);
            QCOMPARE(f.prompter.pendingAnswers(), 0);
        }
    }

    void epubFormWithoutStylesheetFallsBackToForm0() {
        Folder f;
        const fs::path resources = f.dir.path() / "res";
        fs::create_directories(resources / "template");
        fs::copy_file(test::sourceDir() / "template" / "chapter.html",
                      resources / "template" / "chapter.html");
        f.ctx.folder.resources = resources;
        const auto id = f.addTask("电子书", {"http://127.0.0.1:1/a.html"}, 0);
        TaskStart window(f.ctx, id, false, CAPTURE_MANUAL);
        QCOMPARE(saveModelBox(window)->currentIndex(), 0);
        saveModelBox(window)->setCurrentIndex(5);
        emit saveModelBox(window)->activated(5);
        QVERIFY(f.prompter.shown().isEmpty());
        saveModelBox(window)->setCurrentIndex(6);
        emit saveModelBox(window)->activated(6);
        QCOMPARE(f.prompter.shown().size(), 1);
        QCOMPARE(f.prompter.shown().front().title, QStringLiteral("保存输出模式"));
        QCOMPARE(saveModelBox(window)->currentIndex(), 0);
    }

    // Abandoning during a pass asks, also within the first seconds of a manual window (Esc and the button).
    void abandoningDuringAPassAlwaysAsks_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("放弃任务") << false;
        QTest::newRow("Esc") << true;
    }
    void abandoningDuringAPassAlwaysAsks() {
        QFETCH(bool, escape);
        demo::DemoSite site(demo::DemoOptions{20, 0, 6});
        QVERIFY(site.start() > 0);
        Folder f;
        std::vector<std::string> urls;
        for (int i = 1; i <= 6; ++i) {
            urls.push_back(site.url("/big/" + std::to_string(i) + ".html"));
        }
        const auto id = f.addTask("放弃", urls, 0);
        TaskStart window(f.ctx, id, false, CAPTURE_MANUAL);  // the quiet seconds left as they are
        window.show();
        bool asked = false;
        QObject::connect(chapterList(window), &QTreeWidget::itemChanged, &window,
                         [&](QTreeWidgetItem* item, int column) {
                             if (!asked && column == 5 && item->text(5) == QStringLiteral("1")) {
                                 asked = true;
                                 f.prompter.queueAnswer(Answer::No);
                                 if (escape) {
                                     QTest::keyClick(&window, Qt::Key_Escape);
                                 } else {
                                     button(window, "ctrl_btnClose")->click();
                                 }
                             }
                         });
        button(window, "ctrl_btnMulti")->click();
        QVERIFY(asked);
        QCOMPARE(f.prompter.titles(), QStringList{QStringLiteral("放弃下载")});
        QVERIFY(window.isVisible());
        QVERIFY(window.isOK());  // No: the pass went on to the end
    }

    // Once the task is finished 暂停 cannot be pressed, and the finished message stays.
    void pauseIsDisabledOnceTheTaskFinished() {
        demo::DemoSite site;
        QVERIFY(site.start() > 0);
        Folder f;
        const auto id = f.addTask("完成", demoUrls(site), 0);
        TaskStart window(f.ctx, id, false, CAPTURE_MANUAL);
        window.setQuietCloseMs(0);
        window.show();
        QVERIFY(button(window, "ctrl_btnPause")->isEnabled());
        button(window, "ctrl_btnSingle")->click();
        QVERIFY(window.isOK());
        const QString finished = shownText(progressLine(window));
        QVERIFY(!button(window, "ctrl_btnPause")->isEnabled());
        button(window, "ctrl_btnPause")->click();  // a disabled button ignores the click
        QCOMPARE(shownText(progressLine(window)), finished);
    }

    // After a pass with failures the bar shows the share of chapters complete, not the share tried.
    void barShowsTheShareCompleteAfterAPassWithFailures() {
        demo::DemoSite site;
        QVERIFY(site.start() > 0);
        Folder f;
        // Chapters that never arrive first, then the ones that do: the pass ends on a success.
        const std::vector<std::string> arrive = demoUrls(site);
        const std::size_t good = arrive.size();
        std::vector<std::string> urls;
        urls.reserve(3 * good);
        for (int i = 0; i < 3 * static_cast<int>(good); ++i) {
            urls.push_back("http://127.0.0.1:1/" + std::to_string(i) + ".html");
        }
        urls.insert(urls.end(), arrive.begin(), arrive.end());
        const auto id = f.addTask("失败多", urls, 0);
        TaskStart window(f.ctx, id, false, CAPTURE_MANUAL);
        window.setQuietCloseMs(0);
        window.show();
        button(window, "ctrl_btnSingle")->click();
        QCOMPARE(f.completeCount(id), static_cast<std::int64_t>(good));
        auto* bar = gui::control<QProgressBar>(window, "ctrl_progress");
        QCOMPARE(bar->value(), static_cast<int>(bar->maximum() * good / urls.size()));
    }

    // The longest output form and a size of nine digits show whole.
    void longTextsFit() {
        Folder f;
        const auto id = f.addTask("宽", {"http://127.0.0.1:1/a.html"}, 0);
        TaskStart window(f.ctx, id, false, CAPTURE_MANUAL);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QComboBox* forms = saveModelBox(window);
        int widest = 0;
        for (int i = 0; i < forms->count(); ++i) {
            widest = std::max(widest, forms->fontMetrics().horizontalAdvance(forms->itemText(i)));
        }
        QVERIFY2(forms->width() > widest + 20,
                 qPrintable(QString("%1 for %2").arg(forms->width()).arg(widest)));
        // The fixed-width row never squeezes the forms below their own size (text and arrow cut).
        QVERIFY2(forms->width() >= forms->sizeHint().width(),
                 qPrintable(QString("%1 of %2").arg(forms->width()).arg(forms->sizeHint().width())));
        QTreeWidget* list = chapterList(window);
        QVERIFY(list->columnWidth(4) >
                list->fontMetrics().horizontalAdvance(QStringLiteral("123456789")) + 8);

        // Reopened part-way, the progress with the list hint shows whole, to its last words.
        test::SampleTask part;
        part.name = "半";
        part.chapters = 2;
        part.complete = 1;
        part.files = true;
        auto partId = test::storeSampleTask(f.ctx.folder, part);
        QVERIFY(partId);
        TaskStart reopened(f.ctx, *partId, false, CAPTURE_MANUAL);
        reopened.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reopened));
        auto* line = gui::control<QTextEdit>(reopened, "ctrl_textProgress");
        QVERIFY2(line->toPlainText().endsWith(QStringLiteral("已捕获文件")), qPrintable(line->toPlainText()));
        const QSizeF text = line->document()->size();
        const QString sizes = QString("%1x%2 in %3x%4")
                                  .arg(line->document()->idealWidth())
                                  .arg(text.height())
                                  .arg(line->viewport()->width())
                                  .arg(line->viewport()->height());
        QVERIFY2(line->document()->idealWidth() <= line->viewport()->width(), qPrintable(sizes));
        QVERIFY2(text.height() <= line->viewport()->height() + 1, qPrintable(sizes));
    }

    void missingTaskClosesAnUnattendedWindow() {
        Folder f;
        f.addTask("有", {"http://127.0.0.1:1/a.html"}, 0);
        TaskStart window(f.ctx, 99, false, CAPTURE_SMART);
        QVERIFY(!button(window, "ctrl_btnMulti")->isEnabled());
        window.exec();
        QVERIFY(!window.isOK());
        QVERIFY(f.prompter.shown().isEmpty());
    }

    void rowActionsReportInTheProgressLine() {
        Folder f;
        const auto id = f.addTask("行", {"http://127.0.0.1:1/a.html"}, 0);
        TaskStart window(f.ctx, id, false, CAPTURE_MANUAL);
        window.rowAction(0, 1);
        QVERIFY(shownText(progressLine(window))
                    .contains(QStringLiteral("已将链接复制到剪切板中！http://127.0.0.1:1/a.html")));
        window.rowAction(0, 3);
        QVERIFY(shownText(progressLine(window)).contains(QStringLiteral("未能打开文件：")));
    }
};

QTEST_MAIN(TaskWindowTest)
#include "task_window_test.moc"

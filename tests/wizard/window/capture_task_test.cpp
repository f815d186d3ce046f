#include "wizard/window/capture_task.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "demo_site/demo_site.h"
#include "engine/url.h"
#include "gui/desktop.h"
#include "gui/emphasis.h"
#include "gui/fonts.h"
#include "gui/images.h"
#include "gui/list_helpers.h"
#include "gui/qt_strings.h"
#include "gui/rule_lines.h"
#include "gui/status_view.h"
#include "gui/tooltip.h"
#include "gui/window_placement.h"
#include "storage/db_operations.h"
#include "storage/preset_store.h"
#include "storage/task_store.h"
#include "support/demo_rules.h"
#include "support/gui/gui_fixture.h"
#include "support/http_server.h"

using namespace tomewick;

namespace {

// The main window's side of the wizard: what it was asked to do.
struct MainLink : MainWindowLink {
    std::vector<std::int64_t> opened, added;
    void addTaskToMainWindow(std::int64_t task_id, int) override { added.push_back(task_id); }
    void openTaskWindow(std::int64_t task_id) override { opened.push_back(task_id); }
    void setTaskInfo(std::int64_t, int) override {}
    void refreshTask(std::int64_t) override {}
};

struct ManagerLink : SiteManagerLink {
    QStringList notes, names;
    void showSiteNote(const QString& text) override { notes << text; }
    void setCurrentItemName(const QString& name) override { names << name; }
};

struct Folder : gui::GuiFolder {
    MainLink main;
    Folder() { ctx.mainWindow = &main; }
};

template <class T>
T* child(QWidget& w, const char* name) {
    return gui::control<T>(w, name);
}

// Presses a button with the mouse, as the user does.
void click(QWidget& w, const char* name) {
    auto* button = gui::control<QPushButton>(w, name);
    if (!button->isEnabled()) {
        qFatal("%s is disabled", name);
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

// Chooses entry `index` of a list as the user does: opens it and clicks the entry.
void choose(QComboBox* box, int index) {
    box->showPopup();
    QAbstractItemView* view = box->view();
    const QModelIndex entry = view->model()->index(index, 0);
    view->scrollTo(entry);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(entry).center());
    if (box->currentIndex() != index) {
        qFatal("entry %d of %s was not chosen", index, qPrintable(box->objectName()));
    }
}

// Types `text` over a spin box's value and leaves it with Enter.
void typeCount(QSpinBox* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

QPoint rowCentre(QTreeWidget* list, int row) {
    return list->visualItemRect(list->topLevelItem(row)).center();
}

// The wizard shown, so its controls take clicks and keys where the user would.
void showWizard(captureTask& w) {
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

QString status(captureTask& w) {
    return stripEmphasis(w.statusLine()->toPlainText());
}

// 剑影江湖's rules with an automatic page count, as a stored preset of the demo site.
std::int64_t addGbkPreset(Folder& f, const std::string& tocUrl) {
    const RuleSet r = test::demoRuleSet(test::demoBook("gbk"));
    SiteRow site;
    site.name = "演示站";
    site.code = "GBK";
    site.url = tocUrl;
    site.domain = getDomainFromeUrl(tocUrl);
    site.note = "广告较多\n需分页";
    auto id = insertWebSite(f.ctx.folder, site, r);
    if (!id) {
        qFatal("preset not stored: %s", id.error().c_str());
    }
    return *id;
}

// A page that answers only when the test lets it (or after half a minute).
struct HeldPage {
    test::HttpServer server;
    std::mutex mutex;
    std::condition_variable cv;
    bool released = false;
    HeldPage() {
        server.server().Get("/held.html", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            cv.wait_for(lock, std::chrono::seconds(30), [this] { return released; });
            res.set_content("<html><body><dd><a href=\"1.html\">1</a></dd></body></html>", "text/html");
        });
        server.start();
    }
    ~HeldPage() {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        cv.notify_all();
    }
    QString url() const { return QString::fromStdString(server.url("/held.html")); }
};

// A page that never ends: a byte now and then, until the client goes away.
struct EndlessPage {
    test::HttpServer server;
    std::mutex mutex;
    std::condition_variable cv;
    bool left = false;
    EndlessPage() {
        server.server().Get("/endless.html", [this](const httplib::Request&, httplib::Response& res) {
            // Not a text type: the server would compress it and hold the small pieces back.
            res.set_chunked_content_provider(
                "application/octet-stream",
                [](std::size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return sink.write("<p>", 3);
                },
                // The server lets go of the page only when it can no longer write to the client.
                [this](bool) {
                    std::lock_guard lock(mutex);
                    left = true;
                    cv.notify_all();
                });
        });
        server.start();
    }
    // True once the client has closed the connection; false after half a minute of reading on.
    bool waitUntilClientLeft() {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(30), [this] { return left; });
    }
    QString url() const { return QString::fromStdString(server.url("/endless.html")); }
};

}  // namespace

class CaptureTaskTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { gui::startGuiTest(); }

    void newTaskFromAddressToHandOff() {
        demo::DemoSite site;
        QVERIFY(site.start() > 0);
        Folder f;
        const demo::DemoBook& book = site.books()[0];
        captureTask w(f.ctx);
        showWizard(w);
        auto* notebook = child<QTabWidget>(w, "ctrl_notebook");
        auto* url = child<QLineEdit>(w, "ctrl_entryUrl");
        QCOMPARE(w.windowTitle(), QStringLiteral("新建任务导航窗口"));
        QVERIFY(!notebook->isTabEnabled(1));
        QVERIFY(!child<QPushButton>(w, "ctrl_btnSaveRule")->isEnabled());

        url->setText(QStringLiteral("abcd"));
        click(w, "ctrl_btnNext");
        QCOMPARE(w.currentPage(), 0);
        QCOMPARE(f.prompter.titles(), QStringList{QStringLiteral("目录页链接")});
        url->setText(QStringLiteral("abcdefgh"));
        click(w, "ctrl_btnQuery");
        QVERIFY(status(w).contains(QStringLiteral("入口网址的链接“abcdefgh”不正确")));
        url->clear();
        QTest::keyClicks(url, QString::fromStdString(site.url(book.tocPath)));
        click(w, "ctrl_btnQuery");
        QVERIFY(status(w).contains(QStringLiteral("未能查询到存在的预设网站")));
        // Enter in the address field goes on as 下一步 does.
        QTest::keyClick(url, Qt::Key_Return);
        QCOMPARE(w.currentPage(), 1);

        // The first common rule: dd links, chapter text in div id=content.
        choose(child<QComboBox>(w, "ctrl_cbbDirRules"), 0);
        QCOMPARE(child<QLineEdit>(w, "ctrl_entryTextValue")->text(), QStringLiteral("content"));
        // The test reads the contents page once: links, book name and encoding from one fetch.
        const int before = site.requestCount();
        click(w, "ctrl_btnDirTest");
        QVERIFY2(w.currentPage() == 2, qPrintable(status(w)));
        QCOMPARE(site.requestCount(), before + 1);
        auto* list = child<QTreeWidget>(w, "ctrl_treeChapters");
        QCOMPARE(list->topLevelItemCount(), static_cast<int>(book.chapterTitles.size()) + 1);
        QCOMPARE(list->topLevelItem(0)->text(0).trimmed(), QString::fromStdString(book.name));
        QCOMPARE(list->topLevelItem(1)->text(0), QString::fromStdString(book.chapterTitles[0]));
        QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("第1页"));
        QCOMPARE(child<QComboBox>(w, "ctrl_cbbDirCode")->currentText(), QStringLiteral("UTF-8"));
        QVERIFY(status(w).contains(QStringLiteral("成功捕获到1页章节信息")));
        // The book row cannot be the test chapter.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 0));
        QCOMPARE(list->currentItem(), list->topLevelItem(1));
        QVERIFY(status(w).contains(QStringLiteral("书籍行不能设为章节测试页")));
        // A chapter chosen with the arrow keys is announced as a click announces it.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QCoreApplication::processEvents();
        QCOMPARE(list->currentItem(), list->topLevelItem(2));
        QVERIFY2(status(w).contains(QStringLiteral("已选中%1章节作为章节测试页")
                                        .arg(QString::fromStdString(book.chapterTitles[1]))),
                 qPrintable(status(w)));
        QTest::keyClick(list, Qt::Key_Up);
        QCoreApplication::processEvents();
        QCOMPARE(list->currentItem(), list->topLevelItem(1));
        click(w, "ctrl_btnNext");
        QCOMPARE(w.currentPage(), 3);

        QTest::mouseClick(child<QCheckBox>(w, "ctrl_chkTextPage"), Qt::LeftButton);
        QVERIFY(child<QSpinBox>(w, "ctrl_spbTextPage")->isEnabled());
        typeCount(child<QSpinBox>(w, "ctrl_spbTextPage"), QStringLiteral("3"));
        click(w, "ctrl_btnTextTest");
        QCOMPARE(w.currentPage(), 4);
        const QString shown = child<QTextEdit>(w, "ctrl_textTest")->toPlainText();
        QVERIFY(
            shown.startsWith(QStringLiteral("《%1》").arg(QString::fromStdString(book.chapterTitles[0]))));
        QVERIFY(shown.contains(QStringLiteral("第3页链接：")));
        QVERIFY(!shown.contains(QStringLiteral("未能捕获到章节正文！")));
        // "同目录页" took the contents page's encoding.
        QCOMPARE(child<QComboBox>(w, "ctrl_cbbTextCode")->currentText(), QStringLiteral("UTF-8"));
        QVERIFY(status(w).contains(QStringLiteral("共捕获到 3 个链接的章节正文信息")));
        QCOMPARE(child<QPushButton>(w, "ctrl_btnNext")->text(), QStringLiteral("生成任务"));
        QVERIFY(child<QPushButton>(w, "ctrl_btnSaveRule")->isEnabled());

        // First press opens the save page with name suggestions, the second stores the preset.
        click(w, "ctrl_btnSaveRule");
        QCOMPARE(w.currentPage(), 5);
        // The save page says what it is for instead of keeping the chapter test's result.
        QVERIFY2(!status(w).contains(QStringLiteral("章节正文信息")), qPrintable(status(w)));
        QVERIFY(status(w).startsWith(QStringLiteral("填写预设网站的名称和备注信息后用【保存规则】按键保存")));
        QVERIFY(child<QTextEdit>(w, "ctrl_textSummary")
                    ->toPlainText()
                    .contains(QStringLiteral("章节分页： 页数：3")));
        auto* name = child<QComboBox>(w, "ctrl_cbbSiteName");
        name->setCurrentText(QStringLiteral("星"));
        click(w, "ctrl_btnSaveRule");
        QCOMPARE(f.prompter.titles().last(), QStringLiteral("预设网站信息填写"));
        QVERIFY(loadSites(f.ctx.folder)->empty());
        name->setCurrentText(QStringLiteral("星河"));
        child<QTextEdit>(w, "ctrl_textSiteNote")->setPlainText(QStringLiteral("第一行\n第二行"));
        click(w, "ctrl_btnSaveRule");
        QVERIFY(status(w).contains(QStringLiteral("预设网站“星河”已保存成功！")));
        notebook->setCurrentIndex(4);
        notebook->setCurrentIndex(5);
        QCOMPARE(status(w), QStringLiteral("规则已保存为预设网站，可用【生成任务】按键创建任务！"));
        auto sites = loadSites(f.ctx.folder);
        QCOMPARE(sites->size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(sites->front().note), QStringLiteral("第一行\n第二行"));
        QCOMPARE(QString::fromStdString(sites->front().domain),
                 QString::fromStdString(getDomainFromeUrl(site.url("/"))));
        const auto stored = getDictFromDb(f.ctx.folder, sites->front().id);
        QCOMPARE(stored.size(), std::size_t{24});
        QCOMPARE(QString::fromStdString(stored.at("ContentPage")), QStringLiteral("3"));
        QCOMPARE(QString::fromStdString(stored.at("DirTagName")), QStringLiteral("dd"));

        bool handedOff = false;
        w.setEditorOpener([&](createTask&) { handedOff = true; });
        click(w, "ctrl_btnNext");
        QVERIFY(handedOff);
        QVERIFY(w.isOK());
        gui::verifyPrompterDrained(f.prompter);
    }

    void rightClickOnTheBookRowKeepsTheChosenChapter() {
        demo::DemoSite site;
        QVERIFY(site.start() > 0);
        Folder f;
        captureTask w(f.ctx);
        showWizard(w);
        QTest::keyClicks(child<QLineEdit>(w, "ctrl_entryUrl"),
                         QString::fromStdString(site.url(site.books()[0].tocPath)));
        click(w, "ctrl_btnNext");
        choose(child<QComboBox>(w, "ctrl_cbbDirRules"), 0);
        click(w, "ctrl_btnNext");
        QCOMPARE(w.currentPage(), 2);
        auto* list = child<QTreeWidget>(w, "ctrl_treeChapters");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 3));
        QCOMPARE(list->currentItem(), list->topLevelItem(3));
        // The right button's press selects the row under it; on the book row the choice comes back.
        const QPoint book = rowCentre(list, 0);
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, book);
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, book);
        QCOMPARE(list->currentItem(), list->topLevelItem(0));
        QContextMenuEvent menu(QContextMenuEvent::Mouse, book, list->viewport()->mapToGlobal(book));
        QCoreApplication::sendEvent(list->viewport(), &menu);
        QCOMPARE(list->currentItem(), list->topLevelItem(3));
        click(w, "ctrl_btnNext");
        QCOMPARE(w.currentPage(), 3);
        QCOMPARE(w.getChapterInfo(0), list->topLevelItem(3)->text(2));
        gui::verifyPrompterDrained(f.prompter);
    }

    void presetFoundByDomainAndAppliedWithAutomaticPaging() {
        demo::DemoSite site;
        QVERIFY(site.start() > 0);
        Folder f;
        const demo::DemoBook& gbk = site.books()[1];
        const std::string tocUrl = site.url(gbk.tocPath);
        addGbkPreset(f, tocUrl);
        // A stored task of the same address written in other letter case.
        test::SampleTask task;
        task.name = "剑影江湖";
        task.url = QString::fromStdString(tocUrl).toUpper().toStdString();
        f.stored(task);

        captureTask w(f.ctx);
        showWizard(w);
        child<QLineEdit>(w, "ctrl_entryUrl")->setText(QString::fromStdString(tocUrl));
        f.prompter.queueAnswer(Answer::No);   // the task exists: go on with a new one
        f.prompter.queueAnswer(Answer::Yes);  // apply the preset
        click(w, "ctrl_btnQuery");
        QCOMPARE(f.prompter.titles(),
                 (QStringList{QStringLiteral("任务已存在"), QStringLiteral("查询预设网站")}));
        QVERIFY(f.prompter.texts().first().contains(QStringLiteral("剑影江湖")));
        QVERIFY(w.isDirectCreateTask());
        QVERIFY(status(w).contains(QStringLiteral("该链接为“演示站”预设网站中页面，并已引用其规则。")));
        QVERIFY(status(w).contains(QStringLiteral("总页数为0（自动）")));
        QCOMPARE(w.currentPage(), 1);
        QVERIFY(child<QCheckBox>(w, "ctrl_chkDirPage")->isChecked());
        QCOMPARE(child<QSpinBox>(w, "ctrl_spbDirPage")->value(), 0);
        QCOMPARE(child<QComboBox>(w, "ctrl_cbbDirTagName")->currentText(), QStringLiteral("li"));
        QCOMPARE(child<QComboBox>(w, "ctrl_cbbDirCode")->currentText(), QStringLiteral("GBK"));
        QCOMPARE(child<QPushButton>(w, "ctrl_btnSaveRule")->text(), QStringLiteral("生成任务"));
        QVERIFY(child<QTabWidget>(w, "ctrl_notebook")->isTabEnabled(5));
        QCOMPARE(child<QTextEdit>(w, "ctrl_textSiteNote")->toPlainText(), QStringLiteral("广告较多\n需分页"));

        // The walk over the automatic pages shows its progress and finds the three pages.
        click(w, "ctrl_btnDirTest");
        QVERIFY2(w.currentPage() == 2, qPrintable(status(w)));
        auto* list = child<QTreeWidget>(w, "ctrl_treeChapters");
        QCOMPARE(list->topLevelItem(list->topLevelItemCount() - 1)->text(3), QStringLiteral("第3页"));
        QCOMPARE(list->topLevelItem(0)->text(0).trimmed(), QString::fromStdString(gbk.name));

        // Hand-off with automatic paging, answered "no": page 1 and the 打开 button.
        f.prompter.queueAnswer(Answer::No);
        QStringList browsed;
        w.setAddressOpener([&](const QString& u) { browsed << u; });
        click(w, "ctrl_btnSaveRule");
        QCOMPARE(f.prompter.titles().last(), QStringLiteral("目录分页设置"));
        QCOMPARE(w.currentPage(), 1);
        QVERIFY(w.statusLine()->clickButton(QStringLiteral("打开")));
        QCOMPARE(browsed, QStringList{QString::fromStdString(tocUrl)});
        gui::verifyPrompterDrained(f.prompter);
    }

    void handOffWithoutATestResolvesTheEncodings() {
        demo::DemoSite site;
        QVERIFY(site.start() > 0);
        Folder f;
        const std::string tocUrl = site.url(site.books()[0].tocPath);
        const RuleSet r = test::demoRuleSet(site.books()[0]);
        SiteRow preset;
        preset.name = "星河站";
        preset.code = "自动检测";
        preset.url = tocUrl;
        preset.domain = getDomainFromeUrl(tocUrl);
        QVERIFY(insertWebSite(f.ctx.folder, preset, r).ok());
        captureTask w(f.ctx);
        showWizard(w);
        child<QLineEdit>(w, "ctrl_entryUrl")->setText(QString::fromStdString(tocUrl));
        f.prompter.queueAnswer(Answer::Yes);
        click(w, "ctrl_btnQuery");
        QVERIFY(w.isDirectCreateTask());
        QCOMPARE(child<QComboBox>(w, "ctrl_cbbTextCode")->currentText(), QStringLiteral("同目录页"));
        bool handedOff = false;
        w.setEditorOpener([&](createTask&) { handedOff = true; });
        click(w, "ctrl_btnSaveRule");
        QVERIFY(handedOff);
        // The editor got a real name, detected on the contents page, not the detection choice.
        QCOMPARE(child<QComboBox>(w, "ctrl_cbbDirCode")->currentText(), QStringLiteral("UTF-8"));
        gui::verifyPrompterDrained(f.prompter);
    }

    void existingTaskOpenedInsteadOfANewOne() {
        Folder f;
        const std::int64_t id = f.addTask("旧书", 2, 0);
        captureTask w(f.ctx);
        showWizard(w);
        child<QLineEdit>(w, "ctrl_entryUrl")->setText(QStringLiteral("HTTP://127.0.0.1:1/旧书/"));
        f.prompter.queueAnswer(Answer::Yes);
        click(w, "ctrl_btnQuery");
        QCOMPARE(f.main.opened, std::vector<std::int64_t>{id});
        QVERIFY(w.isOK());
        // A "%" in the address is a character: no other task is taken for it.
        captureTask again(f.ctx);
        showWizard(again);
        child<QLineEdit>(again, "ctrl_entryUrl")->setText(QStringLiteral("http://127.0.0.1:1/%/"));
        click(again, "ctrl_btnQuery");
        QCOMPARE(f.prompter.titles().size(), 1);
        QVERIFY(status(again).contains(QStringLiteral("未能查询到存在的预设网站")));
        gui::verifyPrompterDrained(f.prompter);
    }

    void presetEditModeUpdatesThePreset() {
        Folder f;
        const std::int64_t id = addGbkPreset(f, "http://127.0.0.1:1/gbk/1002.html");
        ManagerLink manager;
        captureTask w(f.ctx, id, &manager);
        showWizard(w);
        QCOMPARE(w.windowTitle(), QStringLiteral("编辑预设网站"));
        QCOMPARE(w.currentPage(), 1);
        QVERIFY(!child<QLineEdit>(w, "ctrl_entryUrl")->isEnabled());
        QCOMPARE(child<QLineEdit>(w, "ctrl_entryUrl")->text(),
                 QStringLiteral("http://127.0.0.1:1/gbk/1002.html"));
        QCOMPARE(child<QLineEdit>(w, "ctrl_entryTextValue")->text(), QStringLiteral("showtxt"));
        auto* notebook = child<QTabWidget>(w, "ctrl_notebook");
        notebook->setCurrentIndex(4);
        QVERIFY(!child<QPushButton>(w, "ctrl_btnNext")->isEnabled());
        notebook->setCurrentIndex(5);
        QVERIFY(!child<QPushButton>(w, "ctrl_btnNext")->isEnabled());
        QVERIFY(status(w).contains(QStringLiteral("保存对预设网站的修改")));
        QVERIFY(child<QTextEdit>(w, "ctrl_textSummary")
                    ->toPlainText()
                    .contains(QStringLiteral("目录分页： 页数：自动")));

        child<QComboBox>(w, "ctrl_cbbSiteName")->setCurrentText(QStringLiteral("演示站二"));
        child<QLineEdit>(w, "ctrl_entryDirValue")->setText(QStringLiteral("chapters"));
        click(w, "ctrl_btnSaveRule");
        QVERIFY(!w.isVisible());  // updated and closed
        QCOMPARE(manager.names, QStringList{QStringLiteral("演示站二")});
        QCOMPARE(stripEmphasis(manager.notes.value(0)), QStringLiteral("预设网站“演示站二”已保存成功！"));
        auto stored = loadSite(f.ctx.folder, id);
        QCOMPARE(QString::fromStdString(stored->name), QStringLiteral("演示站二"));
        QCOMPARE(stored->sort, std::int64_t{1});
        QCOMPARE(QString::fromStdString(stored->note), QStringLiteral("广告较多\n需分页"));
        QCOMPARE(QString::fromStdString(getDictFromDb(f.ctx.folder, id).at("DirAttrValue")),
                 QStringLiteral("chapters"));
        QCOMPARE(getDictFromDb(f.ctx.folder, id).size(), std::size_t{24});
        gui::verifyPrompterDrained(f.prompter);
    }

    void badPatternsRefusedBeforeAnyFetch() {
        demo::DemoSite site;
        QVERIFY(site.start() > 0);
        Folder f;
        captureTask w(f.ctx);
        showWizard(w);
        child<QLineEdit>(w, "ctrl_entryUrl")
            ->setText(QString::fromStdString(site.url(site.books()[0].tocPath)));
        click(w, "ctrl_btnNext");
        choose(child<QComboBox>(w, "ctrl_cbbDirModel"), 4);
        QVERIFY(child<QLineEdit>(w, "ctrl_entryDirValue")->isEnabled());
        child<QLineEdit>(w, "ctrl_entryDirValue")->setText(QStringLiteral("(\\d+\\.html"));
        auto* regular = child<QCheckBox>(w, "ctrl_chkDirRegular");
        if (!regular->isChecked()) {
            QTest::mouseClick(regular, Qt::LeftButton);
        }
        click(w, "ctrl_btnDirTest");
        QCOMPARE(w.currentPage(), 1);
        QVERIFY(status(w).startsWith(QStringLiteral("值中的正则表达式无法使用：")));
        QCOMPARE(site.requestCount(), 0);
        // The chapter test refuses a bad advertisement expression the same way.
        choose(child<QComboBox>(w, "ctrl_cbbDirModel"), 0);
        child<QComboBox>(w, "ctrl_cbbDirTagName")->setCurrentText(QStringLiteral("dd"));
        click(w, "ctrl_btnDirTest");
        click(w, "ctrl_btnNext");
        QCOMPARE(w.currentPage(), 3);
        const int requests = site.requestCount();
        choose(child<QComboBox>(w, "ctrl_cbbTextModel"), 0);
        child<QComboBox>(w, "ctrl_cbbTextTagName")->setCurrentText(QStringLiteral("p"));
        child<QComboBox>(w, "ctrl_cbbCleanAd1")->setCurrentText(QStringLiteral("[广告"));
        click(w, "ctrl_btnTextTest");
        QCOMPARE(w.currentPage(), 3);
        QVERIFY(status(w).startsWith(QStringLiteral("清除广告1中的正则表达式无法使用：")));
        QCOMPARE(site.requestCount(), requests);
        gui::verifyPrompterDrained(f.prompter);
    }

    void textToolsBuildersAndLimits() {
        Folder f;
        const std::int64_t id = addGbkPreset(f, "http://127.0.0.1:1/gbk/1002.html");
        captureTask w(f.ctx, id, nullptr);  // every page open, as in preset-edit mode
        showWizard(w);
        auto* notebook = child<QTabWidget>(w, "ctrl_notebook");
        auto* tabs = notebook->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
        QCOMPARE(w.currentPage(), 3);
        QTest::mouseClick(child<QCheckBox>(w, "ctrl_chkTextPage"), Qt::LeftButton);
        auto* pages = child<QSpinBox>(w, "ctrl_spbTextPage");
        QVERIFY(pages->isEnabled());
        for (const auto& [typed, kept] : {std::pair{"1", 2}, {"15", 15}, {"25", 12}}) {
            typeCount(pages, QString::fromLatin1(typed));
            QCOMPARE(pages->value(), kept);
        }

        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(4).center());
        QCOMPARE(w.currentPage(), 4);
        auto* tools = child<QPushButton>(w, "ctrl_btnTools");
        click(w, "ctrl_btnTools");
        QCOMPARE(tools->text(), QStringLiteral("说明"));
        QVERIFY(child<QGroupBox>(w, "ctrl_frameTools")->isVisible());
        auto* ad1 = child<QComboBox>(w, "ctrl_cbbCleanAd1");
        auto* ad2 = child<QLineEdit>(w, "ctrl_entryCleanAd2");
        auto* regular = child<QCheckBox>(w, "ctrl_chkAdRegular");
        ad2->setText(QStringLiteral("m.h.x/book/12345.html"));
        choose(ad1, 2);
        QCOMPARE(ad1->currentText(), QStringLiteral("m\\.h\\.x\\/book\\/\\d+\\.html"));
        QVERIFY(ad2->text().isEmpty());
        if (regular->isChecked()) {
            QTest::mouseClick(regular, Qt::LeftButton);
        }
        ad2->setText(QStringLiteral("a/b"));
        choose(ad1, 2);
        QVERIFY(status(w).contains(QStringLiteral("太少")));
        QCOMPARE(ad1->currentText(), QStringLiteral("广告2链转正则(最后数字)"));
        QVERIFY(!regular->isChecked());
        ad2->setText(QStringLiteral("abc/def.html"));
        choose(ad1, 2);
        QVERIFY(status(w).contains(QStringLiteral("不存在数字部分")));
        // The two link expressions read alike when cut: the open list shows each whole.
        QCOMPARE(ad1->view()->textElideMode(), Qt::ElideNone);
        const QFontMetrics metrics(ad1->font());
        for (int i : {0, 1}) {
            QVERIFY(ad1->view()->minimumWidth() > metrics.horizontalAdvance(ad1->itemText(i)));
            QCOMPARE(ad1->itemData(i, Qt::ToolTipRole).toString(), ad1->itemText(i));
        }
        auto* trim = child<QComboBox>(w, "ctrl_cbbTrim");
        QVERIFY(trim->width() >
                QFontMetrics(trim->font()).horizontalAdvance(QStringLiteral("删除行首空格及空行")));

        auto* ahead = child<QSpinBox>(w, "ctrl_spbDelAhead");
        for (const auto& [typed, kept] : {std::pair{"25", 20}, {"-3", 0}, {"5", 5}}) {
            typeCount(ahead, QString::fromLatin1(typed));
            QCOMPARE(ahead->value(), kept);
        }
        click(w, "ctrl_btnTools");
        QCOMPARE(tools->text(), QStringLiteral("工具"));
        QVERIFY(!child<QGroupBox>(w, "ctrl_frameTools")->isVisible());
        gui::verifyPrompterDrained(f.prompter);
    }

    void closingDuringATestIsSafe() {
        demo::DemoSite site(demo::DemoOptions{3000, 0, 0});
        QVERIFY(site.start() > 0);
        Folder f;
        auto* w = new captureTask(f.ctx);
        showWizard(*w);
        child<QLineEdit>(*w, "ctrl_entryUrl")
            ->setText(QString::fromStdString(site.url(site.books()[0].tocPath)));
        click(*w, "ctrl_btnNext");
        child<QComboBox>(*w, "ctrl_cbbDirTagName")->setCurrentText(QStringLiteral("dd"));
        choose(child<QComboBox>(*w, "ctrl_cbbDirModel"), 0);
        f.prompter.queueAnswer(Answer::Yes);  // really close
        bool closedWhileBusy = false;
        QTimer::singleShot(0, w, [&] {
            closedWhileBusy = w->isBusy();
            w->close();
        });
        click(*w, "ctrl_btnDirTest");
        QVERIFY(closedWhileBusy);
        QVERIFY(!w->isVisible());
        QCOMPARE(w->currentPage(), 1);
        QCOMPARE(f.prompter.titles(), QStringList{QStringLiteral("关闭任务管理器")});
        gui::verifyPrompterDrained(f.prompter);
        delete w;
    }

    // While the page is fetched the wizard says so, counting, shows the busy cursor, keeps what
    // would start another fetch disabled, and stops on 取消 or Esc without closing.
    void aFetchSaysItRunsAndCanBeStopped_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("取消") << false;
        QTest::newRow("Esc") << true;
    }
    void aFetchSaysItRunsAndCanBeStopped() {
        QFETCH(bool, escape);
        HeldPage held;
        Folder f;
        f.ctx.settings.TryTime = 0;
        captureTask w(f.ctx);
        showWizard(w);
        child<QLineEdit>(w, "ctrl_entryUrl")->setText(held.url());
        click(w, "ctrl_btnNext");
        child<QComboBox>(w, "ctrl_cbbDirTagName")->setCurrentText(QStringLiteral("dd"));
        choose(child<QComboBox>(w, "ctrl_cbbDirModel"), 0);
        QStringList running;
        QTimer::singleShot(0, &w, [&] {
            if (!w.isBusy()) {
                return;
            }
            running << status(w);
            for (const char* name : {"ctrl_btnPrevious", "ctrl_btnNext", "ctrl_btnDirTest",
                                     "ctrl_btnDirSource", "ctrl_btnDirSuggest", "ctrl_btnSaveRule"}) {
                if (child<QPushButton>(w, name)->isEnabled()) {
                    running << QString::fromLatin1(name);
                }
            }
            if (w.cursor().shape() != Qt::BusyCursor) {
                running << QStringLiteral("no busy cursor");
            }
            if (escape) {
                QTest::keyClick(&w, Qt::Key_Escape);
            } else {
                click(w, "ctrl_btnCancel");
            }
        });
        click(w, "ctrl_btnDirTest");
        QCOMPARE(running, QStringList{QStringLiteral("正在获取目录页…（0秒），按【取消】或 Esc 可停止。")});
        QVERIFY(w.isVisible());
        QVERIFY(!w.isBusy());
        QCOMPARE(w.currentPage(), 1);
        QCOMPARE(status(w), QStringLiteral("已停止获取目录页，可修改规则后重试。"));
        QVERIFY(child<QPushButton>(w, "ctrl_btnDirTest")->isEnabled());
        QVERIFY(child<QPushButton>(w, "ctrl_btnPrevious")->isEnabled());
        QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
        gui::verifyPrompterDrained(f.prompter);
    }

    // A contents page the server refuses: the status says what it answered.
    void aRefusedPageSaysTheServersStatus() {
        demo::DemoSite site;
        QVERIFY(site.start() > 0);
        Folder f;
        captureTask w(f.ctx);
        showWizard(w);
        const QString missing = QString::fromStdString(site.url("/utf8/missing.html"));
        child<QLineEdit>(w, "ctrl_entryUrl")->setText(missing);
        click(w, "ctrl_btnNext");
        choose(child<QComboBox>(w, "ctrl_cbbDirRules"), 0);
        click(w, "ctrl_btnDirTest");
        QCOMPARE(w.currentPage(), 1);
        QCOMPARE(status(w),
                 QStringLiteral("打开链接错误，请检查“%1”链接是否正确！（服务器返回 404）").arg(missing));
        // The chapter test the same way, on a chapter the site does not have.
        child<QLineEdit>(w, "ctrl_entryUrl")
            ->setText(QString::fromStdString(site.url(site.books()[0].tocPath)));
        click(w, "ctrl_btnDirTest");
        QCOMPARE(w.currentPage(), 2);
        auto* list = child<QTreeWidget>(w, "ctrl_treeChapters");
        const QString gone = QString::fromStdString(site.url("/utf8/9999.html"));
        list->topLevelItem(1)->setText(2, gone);
        click(w, "ctrl_btnNext");
        click(w, "ctrl_btnTextTest");
        QCOMPARE(w.currentPage(), 4);  // a missing page did arrive: its text is shown as empty
        QVERIFY2(status(w).contains(QStringLiteral("（服务器返回 404）")), qPrintable(status(w)));
        gui::verifyPrompterDrained(f.prompter);
    }

    // Closing the wizard while "自动识别" reads a page ends that read: nothing fetches on unseen.
    void closingStopsTheBackgroundFetch() {
        EndlessPage endless;
        Folder f;
        f.ctx.settings.Timeout = 20;  // the fetch alone would go on for 80 s
        f.ctx.settings.TryTime = 0;
        auto* w = new captureTask(f.ctx);
        showWizard(*w);
        child<QLineEdit>(*w, "ctrl_entryUrl")->setText(endless.url());
        click(*w, "ctrl_btnNext");
        f.prompter.queueAnswer(Answer::Yes);  // really close
        QTimer::singleShot(0, w, [&] {
            QVERIFY(w->isBusy());
            w->close();
        });
        click(*w, "ctrl_btnDirSuggest");
        QVERIFY(!w->isVisible());
        delete w;
        QVERIFY(endless.waitUntilClientLeft());
        gui::verifyPrompterDrained(f.prompter);
    }
};

QTEST_MAIN(CaptureTaskTest)
#include "capture_task_test.moc"

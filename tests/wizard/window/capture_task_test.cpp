#include "wizard/window/capture_task.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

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
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    if (!c) {
        qFatal("no control %s", name);
    }
    return c;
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
        auto* notebook = child<QTabWidget>(w, "ctrl_notebook");
        auto* url = child<QLineEdit>(w, "ctrl_entryUrl");
        QCOMPARE(w.windowTitle(), QStringLiteral("新建任务导航窗口"));
        QVERIFY(!notebook->isTabEnabled(1));
        QVERIFY(!child<QPushButton>(w, "ctrl_btnSaveRule")->isEnabled());

        url->setText(QStringLiteral("abcd"));
        w.onNext();
        QCOMPARE(w.currentPage(), 0);
        QCOMPARE(f.prompter.titles(), QStringList{QStringLiteral("目录页链接")});
        url->setText(QStringLiteral("abcdefgh"));
        w.onQueryWebsite();
        QVERIFY(status(w).contains(QStringLiteral("入口网址的链接“abcdefgh”不正确")));
        url->setText(QString::fromStdString(site.url(book.tocPath)));
        w.onQueryWebsite();
        QVERIFY(status(w).contains(QStringLiteral("未能查询到存在的预设网站")));
        w.onNext();
        QCOMPARE(w.currentPage(), 1);

        // The first common rule: dd links, chapter text in div id=content.
        auto* rules = child<QComboBox>(w, "ctrl_cbbDirRules");
        rules->setCurrentIndex(0);
        w.onSelectedDirRules();
        QCOMPARE(child<QLineEdit>(w, "ctrl_entryTextValue")->text(), QStringLiteral("content"));
        w.onNext();
        QVERIFY2(w.currentPage() == 2, qPrintable(status(w)));
        auto* list = child<QTreeWidget>(w, "ctrl_treeChapters");
        QCOMPARE(list->topLevelItemCount(), static_cast<int>(book.chapterTitles.size()) + 1);
        QCOMPARE(list->topLevelItem(1)->text(0), QString::fromStdString(book.chapterTitles[0]));
        QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("第1页"));
        QCOMPARE(child<QComboBox>(w, "ctrl_cbbDirCode")->currentText(), QStringLiteral("UTF-8"));
        QVERIFY(status(w).contains(QStringLiteral("成功捕获到1页章节信息")));
        // The book row cannot be the test chapter.
        list->setCurrentItem(list->topLevelItem(0));
        w.onChapterListClicked();
        QCOMPARE(list->currentItem(), list->topLevelItem(1));
        w.onNext();
        QCOMPARE(w.currentPage(), 3);

        child<QCheckBox>(w, "ctrl_chkTextPage")->setChecked(true);
        child<QSpinBox>(w, "ctrl_spbTextPage")->setValue(3);
        w.onNext();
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
        QVERIFY(w.onSaveRule());
        QCOMPARE(w.currentPage(), 5);
        // The save page says what it is for instead of keeping the chapter test's result.
        QVERIFY2(!status(w).contains(QStringLiteral("章节正文信息")), qPrintable(status(w)));
        QVERIFY(status(w).startsWith(QStringLiteral("填写预设网站的名称和备注信息后用【保存规则】按键保存")));
        QVERIFY(child<QTextEdit>(w, "ctrl_textSummary")
                    ->toPlainText()
                    .contains(QStringLiteral("章节分页： 页数：3")));
        auto* name = child<QComboBox>(w, "ctrl_cbbSiteName");
        name->setCurrentText(QStringLiteral("星"));
        QVERIFY(!w.onSaveRule());
        QCOMPARE(f.prompter.titles().last(), QStringLiteral("预设网站信息填写"));
        name->setCurrentText(QStringLiteral("星河"));
        child<QTextEdit>(w, "ctrl_textSiteNote")->setPlainText(QStringLiteral("第一行\n第二行"));
        QVERIFY(w.onSaveRule());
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
        w.onNext();
        QVERIFY(handedOff);
        QVERIFY(w.isOK());
        QVERIFY(f.prompter.unexpected().isEmpty());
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
        child<QLineEdit>(w, "ctrl_entryUrl")->setText(QString::fromStdString(tocUrl));
        f.prompter.queueAnswer(Answer::No);   // the task exists: go on with a new one
        f.prompter.queueAnswer(Answer::Yes);  // apply the preset
        w.onQueryWebsite();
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
        QVERIFY(w.onDirTest());
        auto* list = child<QTreeWidget>(w, "ctrl_treeChapters");
        QCOMPARE(list->topLevelItem(list->topLevelItemCount() - 1)->text(3), QStringLiteral("第3页"));
        QCOMPARE(list->topLevelItem(0)->text(0).trimmed(), QString::fromStdString(gbk.name));

        // Hand-off with automatic paging, answered "no": page 1 and the 打开 button.
        f.prompter.queueAnswer(Answer::No);
        QStringList browsed;
        w.setAddressOpener([&](const QString& u) { browsed << u; });
        w.onCreateTask();
        QCOMPARE(f.prompter.titles().last(), QStringLiteral("目录分页设置"));
        QCOMPARE(w.currentPage(), 1);
        QVERIFY(w.statusLine()->clickButton(QStringLiteral("打开")));
        QCOMPARE(browsed, QStringList{QString::fromStdString(tocUrl)});
        QVERIFY(f.prompter.unexpected().isEmpty());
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
        child<QLineEdit>(w, "ctrl_entryUrl")->setText(QString::fromStdString(tocUrl));
        f.prompter.queueAnswer(Answer::Yes);
        w.onQueryWebsite();
        QVERIFY(w.isDirectCreateTask());
        QCOMPARE(child<QComboBox>(w, "ctrl_cbbTextCode")->currentText(), QStringLiteral("同目录页"));
        bool handedOff = false;
        w.setEditorOpener([&](createTask&) { handedOff = true; });
        child<QPushButton>(w, "ctrl_btnSaveRule")->click();
        QVERIFY(handedOff);
        // The editor got a real name, detected on the contents page, not the detection choice.
        QCOMPARE(child<QComboBox>(w, "ctrl_cbbDirCode")->currentText(), QStringLiteral("UTF-8"));
        QVERIFY(f.prompter.unexpected().isEmpty());
    }

    void existingTaskOpenedInsteadOfANewOne() {
        Folder f;
        const std::int64_t id = f.addTask("旧书", 2, 0);
        captureTask w(f.ctx);
        child<QLineEdit>(w, "ctrl_entryUrl")->setText(QStringLiteral("HTTP://127.0.0.1:1/旧书/"));
        f.prompter.queueAnswer(Answer::Yes);
        w.onQueryWebsite();
        QCOMPARE(f.main.opened, std::vector<std::int64_t>{id});
        QVERIFY(w.isOK());
        // A "%" in the address is a character: no other task is taken for it.
        captureTask again(f.ctx);
        child<QLineEdit>(again, "ctrl_entryUrl")->setText(QStringLiteral("http://127.0.0.1:1/%/"));
        again.onQueryWebsite();
        QCOMPARE(f.prompter.titles().size(), 1);
        QVERIFY(status(again).contains(QStringLiteral("未能查询到存在的预设网站")));
    }

    void presetEditModeUpdatesThePreset() {
        Folder f;
        const std::int64_t id = addGbkPreset(f, "http://127.0.0.1:1/gbk/1002.html");
        ManagerLink manager;
        captureTask w(f.ctx, id, &manager);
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
        QVERIFY(w.onSaveRule());
        QCOMPARE(manager.names, QStringList{QStringLiteral("演示站二")});
        QCOMPARE(stripEmphasis(manager.notes.value(0)), QStringLiteral("预设网站“演示站二”已保存成功！"));
        auto stored = loadSite(f.ctx.folder, id);
        QCOMPARE(QString::fromStdString(stored->name), QStringLiteral("演示站二"));
        QCOMPARE(stored->sort, std::int64_t{1});
        QCOMPARE(QString::fromStdString(stored->note), QStringLiteral("广告较多\n需分页"));
        QCOMPARE(QString::fromStdString(getDictFromDb(f.ctx.folder, id).at("DirAttrValue")),
                 QStringLiteral("chapters"));
        QCOMPARE(getDictFromDb(f.ctx.folder, id).size(), std::size_t{24});
        QVERIFY(f.prompter.unexpected().isEmpty());
    }

    void badPatternsRefusedBeforeAnyFetch() {
        demo::DemoSite site;
        QVERIFY(site.start() > 0);
        Folder f;
        captureTask w(f.ctx);
        child<QLineEdit>(w, "ctrl_entryUrl")
            ->setText(QString::fromStdString(site.url(site.books()[0].tocPath)));
        child<QComboBox>(w, "ctrl_cbbDirModel")->setCurrentIndex(4);
        w.onSelectedDirModel();
        child<QLineEdit>(w, "ctrl_entryDirValue")->setText(QStringLiteral("(\\d+\\.html"));
        child<QCheckBox>(w, "ctrl_chkDirRegular")->setChecked(true);
        QVERIFY(!w.onDirTest());
        QVERIFY(status(w).startsWith(QStringLiteral("值中的正则表达式无法使用：")));
        QCOMPARE(site.requestCount(), 0);
        // The chapter test refuses a bad advertisement expression the same way.
        child<QComboBox>(w, "ctrl_cbbTextModel")->setCurrentIndex(0);
        child<QComboBox>(w, "ctrl_cbbTextTagName")->setCurrentText(QStringLiteral("p"));
        child<QComboBox>(w, "ctrl_cbbCleanAd1")->setCurrentText(QStringLiteral("[广告"));
        QVERIFY(!w.onTextTest());
        QVERIFY(status(w).startsWith(QStringLiteral("清除广告1中的正则表达式无法使用：")));
        QCOMPARE(site.requestCount(), 0);
    }

    void textToolsBuildersAndLimits() {
        Folder f;
        captureTask w(f.ctx);
        auto* ad1 = child<QComboBox>(w, "ctrl_cbbCleanAd1");
        auto* ad2 = child<QLineEdit>(w, "ctrl_entryCleanAd2");
        auto* regular = child<QCheckBox>(w, "ctrl_chkAdRegular");
        ad2->setText(QStringLiteral("m.h.x/book/12345.html"));
        ad1->setCurrentIndex(2);
        w.onSelectedCleanAD();
        QCOMPARE(ad1->currentText(), QStringLiteral("m\\.h\\.x\\/book\\/\\d+\\.html"));
        QVERIFY(ad2->text().isEmpty());
        regular->setChecked(false);
        ad2->setText(QStringLiteral("a/b"));
        ad1->setCurrentIndex(2);
        w.onSelectedCleanAD();
        QVERIFY(status(w).contains(QStringLiteral("太少")));
        QCOMPARE(ad1->currentText(), QStringLiteral("广告2链转正则(最后数字)"));
        QVERIFY(!regular->isChecked());
        ad2->setText(QStringLiteral("abc/def.html"));
        w.onSelectedCleanAD();
        QVERIFY(status(w).contains(QStringLiteral("不存在数字部分")));

        auto* ahead = child<QSpinBox>(w, "ctrl_spbDelAhead");
        for (const auto& [typed, kept] : {std::pair{25, 20}, {-3, 0}, {5, 5}}) {
            ahead->setValue(typed);
            w.onSetDeleteLines();
            QCOMPARE(ahead->value(), kept);
        }
        auto* pages = child<QSpinBox>(w, "ctrl_spbTextPage");
        for (const auto& [typed, kept] : {std::pair{1, 2}, {15, 15}, {25, 12}}) {
            pages->setValue(typed);
            w.onSetPageCount();
            QCOMPARE(pages->value(), kept);
        }
        auto* tools = child<QPushButton>(w, "ctrl_btnTools");
        w.onChangeTextPanel();
        QCOMPARE(tools->text(), QStringLiteral("说明"));
        w.onChangeTextPanel();
        QCOMPARE(tools->text(), QStringLiteral("工具"));
    }

    void closingDuringATestIsSafe() {
        demo::DemoSite site(demo::DemoOptions{3000, 0, 0});
        QVERIFY(site.start() > 0);
        Folder f;
        auto* w = new captureTask(f.ctx);
        child<QLineEdit>(*w, "ctrl_entryUrl")
            ->setText(QString::fromStdString(site.url(site.books()[0].tocPath)));
        child<QComboBox>(*w, "ctrl_cbbDirTagName")->setCurrentText(QStringLiteral("dd"));
        child<QComboBox>(*w, "ctrl_cbbDirModel")->setCurrentIndex(0);
        w->show();
        f.prompter.queueAnswer(Answer::Yes);  // really close
        bool closedWhileBusy = false;
        QTimer::singleShot(0, w, [&] {
            closedWhileBusy = w->isBusy();
            w->close();
        });
        QVERIFY(!w->onDirTest());
        QVERIFY(closedWhileBusy);
        QVERIFY(!w->isVisible());
        QCOMPARE(f.prompter.titles(), QStringList{QStringLiteral("关闭任务管理器")});
        delete w;
    }
};

QTEST_MAIN(CaptureTaskTest)
#include "capture_task_test.moc"

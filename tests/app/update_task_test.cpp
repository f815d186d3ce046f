// The main window's " 更新章节": the contents read again from the demo site, new chapters added in order,
// a chapter the site no longer lists kept and reported, the task window opened to capture.

#include "app/main_window.h"
#include "demo_site/demo_site.h"
#include "gui/list_helpers.h"
#include "gui/status_view.h"
#include "support/demo_rules.h"
#include "support/gui/gui_fixture.h"
#include "tasks/task_lock.h"

#include <QMenu>
#include <QTreeWidget>

#include <memory>

#include <unistd.h>

using namespace tomewick;
using tomewick::gui::GuiFolder;
namespace fs = std::filesystem;

class UpdateTaskTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GuiFolder> f;
    std::unique_ptr<tomewick::main> w;
    struct Opened {
        std::int64_t id;
        bool view;
        int mode;
    };
    QList<Opened> opened;

    void open() {
        w = std::make_unique<tomewick::main>(f->ctx);
        f->ctx.mainWindow = w.get();
        w->setTaskWindowOpener([this](std::int64_t id, bool view, int mode) {
            opened << Opened{id, view, mode};
            return true;
        });
    }
    QTreeWidget* list() { return gui::control<QTreeWidget>(*w, "ctrl_treeTasks"); }
    QString status() { return gui::control<StatusView>(*w, "ctrl_status")->toPlainText(); }
    void selectTask(std::int64_t id) {
        QTreeWidgetItem* item = findRow(list(), QString::number(id));
        QVERIFY(item);
        list()->setCurrentItem(item);
    }
    // The command as the pop-up menu gives it.
    void triggerUpdate() {
        QMenu* menu = w->preparedPopupMenu();
        QAction* action = menu->findChild<QAction*>(QStringLiteral("ctrl_actUpdate"));
        QVERIFY(action);
        // Right after " 打开目录", which stays enabled as the rest of the row commands.
        const auto actions = menu->actions();
        const auto at = actions.indexOf(action);
        QCOMPARE(actions[at - 1]->text(), QStringLiteral(" 打开目录"));
        for (int i = 1; i < actions.size(); ++i) {
            QVERIFY2(actions[i]->isSeparator() || actions[i]->isEnabled(), qPrintable(actions[i]->text()));
        }
        QCOMPARE(action->text(), QStringLiteral(" 更新章节"));
        QVERIFY(action->isEnabled());
        action->trigger();
    }

    // A task of the demo site's big book: its first `chapters`, all downloaded, and after chapter
    // `gone` one the site does not list (0: none).
    std::int64_t storeBigTask(const demo::DemoSite& site, int chapters, int gone) {
        const demo::DemoBook* big = nullptr;
        for (const auto& b : site.books()) {
            if (b.id == "big") {
                big = &b;
            }
        }
        if (!big) {
            qFatal("no big book");
        }
        NewTask t;
        t.name = big->name;
        t.url = site.url(big->tocPath);
        t.code = "UTF-8";
        t.save = f->saveDir(t.name).string();
        t.rules = test::demoRuleList(*big);
        for (int i = 1; i <= chapters; ++i) {
            t.chapters.push_back(
                {big->chapterTitles[i - 1], site.url("/big/" + std::to_string(i) + ".html")});
            if (i == gone) {
                t.chapters.push_back({"第3.5章 已删", site.url("/big/gone.html")});
            }
        }
        auto id = storeTask(f->ctx.folder, t);
        if (!id) {
            qFatal("storeTask: %s", id.error().c_str());
        }
        fs::create_directories(t.save);
        std::vector<std::int64_t> done;
        const auto rows = *loadChapters(f->ctx.folder, *id);
        for (const auto& c : rows) {
            test::writeBytes(fs::path(t.save) / c.filename, "正文");
            done.push_back(c.id);
        }
        if (!markChaptersComplete(f->ctx.folder, done)) {
            qFatal("markChaptersComplete");
        }
        return *id;
    }

private slots:
    void initTestCase() { gui::startGuiTest(); }
    void init() {
        f = std::make_unique<GuiFolder>();
        opened.clear();
    }
    void cleanup() {
        gui::verifyPrompterDrained(f->prompter);
        w.reset();
        f.reset();
    }

    void addsTheNewChaptersKeepsTheUnlistedOneAndCaptures() {
        demo::DemoOptions options;
        options.bigChapters = 12;
        options.growFrom = 10;  // the first visit, the update's, lists ten
        options.growBy = 2;
        demo::DemoSite site(options);
        QVERIFY(site.start() > 0);
        const std::int64_t id = storeBigTask(site, 6, 3);
        open();
        selectTask(id);
        triggerUpdate();

        QCOMPARE(f->prompter.shown().size(), 1);
        const auto& box = f->prompter.shown().front();
        QCOMPARE(box.kind, ScriptedPrompter::Kind::Information);
        QCOMPARE(box.title, QStringLiteral("更新章节"));
        QVERIFY2(box.text.contains(QStringLiteral("新增 4 章：")), qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("网站已不再列出 1 章，仍保留在书中：\n  4 第3.5章 已删")),
                 qPrintable(box.text));
        QVERIFY(box.text.contains(QStringLiteral("点击【确定】后开始下载")));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].id, id);
        QCOMPARE(opened[0].view, false);
        QCOMPARE(opened[0].mode, 1);

        const auto rows = *loadChapters(f->ctx.folder, id);
        QCOMPARE(rows.size(), std::size_t{11});
        QCOMPARE(QString::fromStdString(rows[3].name), QStringLiteral("第3.5章 已删"));
        const auto task = *loadTask(f->ctx.folder, id);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const bool isNew = i >= 7;
            QCOMPARE(rows[i].complete, isNew ? 0 : 1);
            // the files of the kept chapters moved to their two-digit names
            QCOMPARE(fs::exists(fs::path(task.save) / rows[i].filename), !isNew);
        }
        QCOMPARE(rows[7].url, site.url("/big/7.html"));
        QCOMPARE(rows[10].url, site.url("/big/10.html"));
        QTreeWidgetItem* item = findRow(list(), QString::number(id));
        QCOMPARE(item->text(2), QStringLiteral("11"));
        QCOMPARE(status(), QStringLiteral("“长夜行”已更新：新增4章，已下载并重新生成输出文件。"));
    }

    void nothingNewOpensNoTaskWindow() {
        demo::DemoOptions options;
        options.bigChapters = 5;
        demo::DemoSite site(options);
        QVERIFY(site.start() > 0);
        const std::int64_t id = storeBigTask(site, 5, 0);
        open();
        selectTask(id);
        triggerUpdate();
        QCOMPARE(f->prompter.texts(), QStringList{QStringLiteral("没有新章节。")});
        QVERIFY(opened.isEmpty());
        QVERIFY(status().contains(QStringLiteral("没有新章节")));
    }

    void unreachableContentsLeaveTheTaskAsItWas() {
        const std::int64_t id = f->addTask("断线", 3, 3, true);  // its contents at 127.0.0.1:1
        f->ctx.settings.TryTime = 1;
        open();
        selectTask(id);
        triggerUpdate();
        QCOMPARE(f->prompter.shown().size(), 1);
        QCOMPARE(f->prompter.shown().front().kind, ScriptedPrompter::Kind::Warning);
        QVERIFY(f->prompter.shown().front().text.startsWith(QStringLiteral("目录读取失败，任务未改动")));
        QVERIFY(opened.isEmpty());
        QCOMPARE(loadChapters(f->ctx.folder, id)->size(), std::size_t{3});
        QCOMPARE(loadTaskCount(f->ctx.folder, id)->complete, 3);
    }

    void anotherBookAtTheAddressIsAddedOnlyWhenTheUserSaysSo_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void anotherBookAtTheAddressIsAddedOnlyWhenTheUserSaysSo() {
        QFETCH(bool, yes);
        demo::DemoOptions options;
        options.bigChapters = 6;
        options.anotherBookFrom = 1;
        demo::DemoSite site(options);
        QVERIFY(site.start() > 0);
        const std::int64_t id = storeBigTask(site, 6, 0);
        open();
        selectTask(id);
        f->prompter.queueAnswer(yes ? Answer::Yes : Answer::No);
        triggerUpdate();

        QVERIFY(!f->prompter.shown().isEmpty());
        const auto& question = f->prompter.shown().front();
        QCOMPARE(question.kind, ScriptedPrompter::Kind::Question);
        QCOMPARE(question.title, QStringLiteral("更新章节"));
        QVERIFY2(question.text.startsWith(
                     QStringLiteral("目录页现在是另一本书《异乡来客》（任务是《长夜行》）：网站列出的 "
                                    "15 章里只有 0 章与书中已有的 6 章对得上。")),
                 qPrintable(question.text));
        QVERIFY(question.text.endsWith(QStringLiteral("是否仍然把网站列出的新章节加入本书？")));
        if (!yes) {
            QCOMPARE(f->prompter.shown().size(), 1);
            QVERIFY(opened.isEmpty());
            QCOMPARE(loadChapters(f->ctx.folder, id)->size(), std::size_t{6});
            QCOMPARE(status(), QStringLiteral("“长夜行”的目录页现在是另一本书，任务未改动。"));
            return;
        }
        QCOMPARE(f->prompter.shown().size(), 2);
        QVERIFY(f->prompter.shown()[1].text.contains(QStringLiteral("新增 15 章：")));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(loadChapters(f->ctx.folder, id)->size(), std::size_t{21});
    }

    void aTaskHeldElsewhereIsNotUpdated() {
        demo::DemoOptions options;
        options.bigChapters = 8;
        demo::DemoSite site(options);
        QVERIFY(site.start() > 0);
        const std::int64_t id = storeBigTask(site, 5, 0);
        auto lock = TaskLock::acquire(f->ctx.folder, id);
        QVERIFY(lock.ok());
        open();
        selectTask(id);
        triggerUpdate();
        QCOMPARE(f->prompter.shown().size(), 1);
        QCOMPARE(f->prompter.shown().front().kind, ScriptedPrompter::Kind::Warning);
        QCOMPARE(f->prompter.shown().front().text, QString::fromStdString(taskBusyText(id, getpid())));
        QCOMPARE(site.requestCount(), 0);
        QVERIFY(opened.isEmpty());
        QCOMPARE(loadChapters(f->ctx.folder, id)->size(), std::size_t{5});
    }

    void withoutAFocusedTaskItSaysSo() {
        f->addTask("甲", 2, 0);
        open();
        list()->setCurrentItem(nullptr);
        w->onUpdateTask();
        QVERIFY(f->prompter.shown().isEmpty());
        QCOMPARE(status(), QStringLiteral("请选择要更新章节的任务后再使用此命令"));
    }
};

QTEST_MAIN(UpdateTaskTest)
#include "update_task_test.moc"

// The main window's 更新全部连载 against the demo site: every ongoing book updated in the background,
// the summary through the prompter, the books with new chapters marked and offered for download; and
// the pop-up menu's 连载状态.

#include "app/main_window.h"
#include "demo_site/demo_site.h"
#include "dialogs/progress_window.h"
#include "gui/list_helpers.h"
#include "gui/status_view.h"
#include "storage/task_status_store.h"
#include "support/demo_rules.h"
#include "support/gui/gui_fixture.h"
#include "tasks/book_update.h"

#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace tomewick;
using tomewick::gui::GuiFolder;

class UpdateAllTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GuiFolder> f;
    std::unique_ptr<demo::DemoSite> site;
    std::unique_ptr<tomewick::main> w;
    QList<std::pair<std::int64_t, int>> opened;

    void open() {
        w = std::make_unique<tomewick::main>(f->ctx);
        f->ctx.mainWindow = w.get();
        w->setTaskWindowOpener([this](std::int64_t id, bool, int mode) {
            opened << std::make_pair(id, mode);
            return true;
        });
    }
    QTreeWidget* list() { return gui::control<QTreeWidget>(*w, "ctrl_treeTasks"); }
    QString status() { return gui::control<StatusView>(*w, "ctrl_status")->toPlainText(); }
    QTreeWidgetItem* row(std::int64_t id) { return findRow(list(), QString::number(id)); }

    // The demo book's first `keep` chapters (all when 0), its contents at `path` (its own when empty).
    std::int64_t store(const std::string& bookId, std::size_t keep, const std::string& path = {}) {
        const demo::DemoBook* book = nullptr;
        for (const auto& b : site->books()) {
            if (b.id == bookId) {
                book = &b;
            }
        }
        const ContentsWalk walk{site->url(book->tocPath), book->code, test::demoRuleSet(*book)};
        auto contents = walkContents(walk);
        if (!contents) {
            qFatal("walkContents: %s", contents.error().c_str());
        }
        NewTask t;
        t.name = book->name;
        t.url = path.empty() ? walk.url : site->url(path);
        t.code = "UTF-8";
        t.save = f->saveDir(book->id + std::to_string(keep)).string();
        t.rules = test::demoRuleList(*book);
        for (std::size_t i = 0; i < contents->size() && (keep == 0 || i < keep); ++i) {
            t.chapters.push_back({(*contents)[i].title, (*contents)[i].url});
        }
        auto id = storeTask(f->ctx.folder, t);
        if (!id) {
            qFatal("storeTask: %s", id.error().c_str());
        }
        return *id;
    }

private slots:
    void initTestCase() { gui::startGuiTest(); }
    void init() {
        f = std::make_unique<GuiFolder>();
        site = std::make_unique<demo::DemoSite>();
        QVERIFY(site->start() > 0);
        opened.clear();
    }
    void cleanup() {
        gui::verifyPrompterDrained(f->prompter);
        w.reset();
        site.reset();
        f.reset();
    }

    void updatesEveryOngoingBookMarksTheNewOnesAndOffersTheirDownload() {
        const std::int64_t grown = store("utf8", 4);
        const std::int64_t same = store("gbk", 0);
        const std::int64_t ending = store("seq", 0);
        const std::int64_t missing = store("utf8", 2, "/gone/index.html");
        open();
        f->prompter.queueAnswer(Answer::Yes);
        auto* button = gui::control<QToolButton>(*w, "更新全部连载");
        QVERIFY(button->isEnabled());
        button->click();

        QCOMPARE(f->prompter.shown().size(), 1);
        const auto& box = f->prompter.shown().front();
        QCOMPARE(box.kind, ScriptedPrompter::Kind::Question);
        QCOMPARE(box.title, QStringLiteral("更新全部连载"));
        const QStringList lines = box.text.split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("1本书有新章节，共2章"));
        QCOMPARE(lines.value(1), QStringLiteral("《星河旅人》：新增2章"));
        QVERIFY2(lines.value(2).startsWith(QStringLiteral("《星河旅人》：失败：目录读取失败：")),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("《剑影江湖》：没有新章节")), qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("《雾城旧事》：没有新章节（已完结）")),
                 qPrintable(box.text));
        QVERIFY(box.text.endsWith(QStringLiteral("是否现在下载这些新章节？")));

        // Yes: the book with new chapters, and it alone, goes to its task window.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.front().first, grown);
        QCOMPARE(opened.front().second, 1);
        QVERIFY2(status().contains(QStringLiteral("1本书有新章节，共2章")), qPrintable(status()));
        QCOMPARE(row(grown)->text(2), QStringLiteral("6"));
        QVERIFY(row(grown)->font(1).bold());
        QVERIFY(row(grown)->toolTip(1).contains(QStringLiteral("新增2章")));
        QVERIFY(!row(same)->font(1).bold());
        QVERIFY(!row(missing)->font(1).bold());
        QCOMPARE(row(missing)->text(2), QStringLiteral("2"));
        QCOMPARE(loadTaskStatus(f->ctx.folder, ending).valueOr(TaskStatus::Ongoing), TaskStatus::Finished);
        QVERIFY(row(ending)->toolTip(1).contains(QStringLiteral("已完结")));
        QVERIFY(row(same)->toolTip(1).contains(QStringLiteral("连载中")));
    }

    void nothingNewIsToldWithoutAskingAndAFinishedBookIsLeftAlone() {
        const std::int64_t same = store("gbk", 0);
        const std::int64_t done = store("utf8", 4);
        open();
        // The pop-up menu marks the second one finished.
        list()->setCurrentItem(row(done));
        QMenu* menu = w->preparedPopupMenu();
        auto* finished = menu->findChild<QAction*>(QStringLiteral("ctrl_actFinished"));
        QVERIFY(finished);
        QVERIFY(!finished->isChecked());
        finished->trigger();
        QCOMPARE(loadTaskStatus(f->ctx.folder, done).valueOr(TaskStatus::Ongoing), TaskStatus::Finished);
        w->preparedPopupMenu();
        QVERIFY(finished->isChecked());

        auto* all = menu->findChild<QAction*>(QStringLiteral("ctrl_actUpdateAll"));
        QVERIFY(all && all->isEnabled());
        all->trigger();
        QCOMPARE(f->prompter.shown().size(), 1);
        const auto& box = f->prompter.shown().front();
        QCOMPARE(box.kind, ScriptedPrompter::Kind::Information);
        QCOMPARE(box.text, QStringLiteral("0本书有新章节，共0章\n《剑影江湖》：没有新章节"));
        QVERIFY(opened.isEmpty());
        QCOMPARE(row(done)->text(2), QStringLiteral("4"));
        QVERIFY(!row(same)->font(1).bold());

        // With the other one finished as well, nothing is left to update and nothing is asked.
        list()->setCurrentItem(row(same));
        w->preparedPopupMenu();
        finished->trigger();
        all->trigger();
        QCOMPARE(f->prompter.shown().size(), 1);
        QVERIFY2(status().contains(QStringLiteral("没有连载中的任务")), qPrintable(status()));
    }

    // 取消 in the progress window while the first book's contents are on their way: no book changes
    // and the summary says how many were not reached.
    void cancellingStopsBeforeAnyBookChanges() {
        demo::DemoOptions slow;
        slow.latencyMs = 1000;
        site = std::make_unique<demo::DemoSite>(slow);
        QVERIFY(site->start() > 0);
        const std::int64_t grown = store("utf8", 4);
        const std::int64_t other = store("utf8", 3);
        open();
        f->prompter.queueAnswer(Answer::Yes);  // 是否中止当前操作?
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (auto* view : w->findChildren<progressWindow*>()) {
                if (view->isVisible()) {
                    poll.stop();
                    gui::control<QPushButton>(*view, "ctrl_btnCancel")->click();
                }
            }
        });
        poll.start(10);
        gui::control<QToolButton>(*w, "更新全部连载")->click();
        QCOMPARE(f->prompter.shown().size(), 2);
        const auto& box = f->prompter.shown().back();
        QCOMPARE(box.kind, ScriptedPrompter::Kind::Information);
        QCOMPARE(box.text, QStringLiteral("0本书有新章节，共0章\n已停止：还有2本书未更新"));
        QCOMPARE(row(grown)->text(2), QStringLiteral("4"));
        QCOMPARE(row(other)->text(2), QStringLiteral("3"));
        QVERIFY(opened.isEmpty());
    }
};

QTEST_MAIN(UpdateAllTest)
#include "update_all_test.moc"

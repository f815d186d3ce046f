// The main window's 重下 and 删除 against a task held elsewhere (another window of this process, or a
// tomewick-cli run): refused with the reason, the task left as it was; a task deleted here takes its
// lock file along, and the lock files of tasks deleted before go too, unless someone holds them.

#include "app/main_window.h"
#include "gui/list_helpers.h"
#include "gui/status_view.h"
#include "support/cli_run.h"
#include "support/gui/gui_fixture.h"
#include "support/http_server.h"
#include "tasks/task_lock.h"

#include <QTreeWidget>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace tomewick;
using tomewick::gui::GuiFolder;
namespace fs = std::filesystem;

namespace {

// A site whose pages never come while the test runs: a run of it holds its task until killed.
struct StalledSite {
    test::HttpServer server;
    std::atomic<bool> released{false};
    StalledSite() {
        server.server().Get(".*", [this](const httplib::Request&, httplib::Response& res) {
            while (!released) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            res.status = 404;
        });
        server.start();
    }
    ~StalledSite() {
        released = true;
        server.stop();
    }
};

// Another holder of the task: a lock of this process (as an open task window holds it) or a
// tomewick-cli run, until it goes.
class Holder {
public:
    Holder(GuiFolder& f, std::int64_t id, bool cli) {
        if (!cli) {
            auto lock = TaskLock::acquire(f.ctx.folder, id);
            QVERIFY(lock.ok());
            m_lock = std::make_unique<TaskLock>(std::move(*lock));
            m_pid = getpid();
            return;
        }
        m_process =
            test::startCli({"--program-dir", f.dir.path().string(), "run", std::to_string(id), "--quiet"},
                           f.dir.path(), "holder");
        QVERIFY(m_process.pid > 0);
        // It holds the task once its process id stands in the lock file (written after the lock).
        const std::string note = std::to_string(m_process.pid) + "\n";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (readNote(f, id) != note && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        QCOMPARE(readNote(f, id), note);
        m_pid = m_process.pid;
    }
    ~Holder() {
        if (m_process.pid > 0) {
            kill(m_process.pid, SIGKILL);
            (void)test::waitCli(m_process);
        }
    }
    long long pid() const { return m_pid; }

private:
    static std::string readNote(GuiFolder& f, std::int64_t id) {
        std::error_code ec;
        return fs::exists(taskLockFile(f.ctx.folder, id), ec)
                   ? test::readBytes(taskLockFile(f.ctx.folder, id))
                   : std::string();
    }
    std::unique_ptr<TaskLock> m_lock;
    test::CliProcess m_process;
    long long m_pid = 0;
};

}  // namespace

class MainWindowLockTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GuiFolder> f;
    std::unique_ptr<tomewick::main> w;

    void open() {
        w = std::make_unique<tomewick::main>(f->ctx);
        f->ctx.mainWindow = w.get();
    }
    QTreeWidget* list() { return gui::control<QTreeWidget>(*w, "ctrl_treeTasks"); }
    QString status() { return gui::control<StatusView>(*w, "ctrl_status")->toPlainText(); }
    void selectIds(const QList<std::int64_t>& ids) {
        list()->clearSelection();
        for (auto id : ids) {
            QTreeWidgetItem* item = findRow(list(), QString::number(id));
            QVERIFY(item);
            item->setSelected(true);
        }
    }
    // A task of three chapters, two of them in with their files, on the stalled site.
    std::int64_t addTask(const std::string& name, const StalledSite& site) {
        test::SampleTask task;
        task.name = name;
        task.url = site.server.url("/" + name + "/");
        task.chapters = 3;
        task.complete = 2;
        task.files = true;
        return f->stored(task);
    }
    int complete(std::int64_t id) {
        return static_cast<int>(
            f->scalar("SELECT count(*) FROM ChaptersList WHERE task_id=? AND complete=1", {id}));
    }
    int filesOf(const std::string& name) {
        int n = 0;
        std::error_code ec;
        for (fs::directory_iterator it(f->saveDir(name), ec), end; !ec && it != end; it.increment(ec)) {
            ++n;
        }
        return n;
    }

private slots:
    void initTestCase() { gui::startGuiTest(); }
    void init() { f = std::make_unique<GuiFolder>(); }
    void cleanup() {
        gui::verifyPrompterDrained(f->prompter);
        w.reset();
        f.reset();
    }

    void aTaskHeldElsewhereIsRefused_data() {
        QTest::addColumn<bool>("cli");
        QTest::addColumn<bool>("remove");
        QTest::newRow("重下, another window") << false << false;
        QTest::newRow("删除, another window") << false << true;
        QTest::newRow("重下, tomewick-cli run") << true << false;
        QTest::newRow("删除, tomewick-cli run") << true << true;
    }
    void aTaskHeldElsewhereIsRefused() {
        QFETCH(bool, cli);
        QFETCH(bool, remove);
        if (cli &&
            !fs::exists(fs::path(qEnvironmentVariable("TOMEWICK_BIN_DIR").toStdString()) / "tomewick-cli")) {
            QSKIP("tomewick-cli not built");
        }
        StalledSite site;
        const auto held = addTask("下载中", site);
        const auto free = addTask("空闲", site);
        open();
        Holder holder(*f, held, cli);
        const QString title = remove ? QStringLiteral("删除任务") : QStringLiteral("任务重新下载");
        const QString refused = remove ? QStringLiteral("未删除") : QStringLiteral("未重新下载");
        const QString reason = QString::fromStdString(taskBusyText(held, holder.pid()));

        // Alone: a box says why, nothing is asked, nothing changes.
        selectIds({held});
        remove ? w->onDeleteTask() : w->onRestartTasks();
        QCOMPARE(f->prompter.titles(), QStringList{title});
        QCOMPARE(f->prompter.shown().front().kind, ScriptedPrompter::Kind::Warning);
        QCOMPARE(f->prompter.texts().front(), reason);
        QCOMPARE(status(), QStringLiteral("任务“下载中”%1：%2").arg(refused, reason));
        QCOMPARE(complete(held), 2);
        QCOMPARE(filesOf("下载中"), 2);
        QVERIFY(findRow(list(), QString::number(held)));
        QVERIFY(!TaskLock::acquire(f->ctx.folder, held).ok());  // still the holder's

        // With a task that is free: that one is asked about and changed, the held one named.
        f->prompter.clear();
        selectIds({held, free});
        f->prompter.queueAnswer(Answer::No);
        remove ? w->onDeleteTask() : w->onRestartTasks();
        QCOMPARE(f->prompter.titles(), QStringList{title});
        if (!remove) {
            QVERIFY(
                f->prompter.texts().front().startsWith(QStringLiteral("是否将选中的 1 个任务重新下载？")));
        }
        QVERIFY2(status().endsWith(QStringLiteral("任务“下载中”%1：%2").arg(refused, reason)),
                 qPrintable(status()));
        QCOMPARE(complete(held), 2);
        QCOMPARE(filesOf("下载中"), 2);
        QVERIFY(findRow(list(), QString::number(held)));
        if (remove) {
            QVERIFY(!findRow(list(), QString::number(free)));
            QCOMPARE(f->scalar("SELECT count(*) FROM CaptureTask WHERE id=?", {free}), 0);
        } else {
            QCOMPARE(complete(free), 0);
        }
    }

    // The lock file of a deleted task goes with it; those of tasks deleted earlier go too, but not one
    // that someone holds, nor those of tasks still there.
    void aDeletedTasksLockFileGoesWithIt() {
        StalledSite site;
        const auto gone = addTask("删掉", site);
        const auto kept = addTask("留着", site);
        for (std::int64_t id : {gone, kept, std::int64_t{900}, std::int64_t{901}}) {
            auto lock = TaskLock::acquire(f->ctx.folder, id);  // as an earlier window or run left it
            QVERIFY(lock.ok());
        }
        auto stillHeld = TaskLock::acquire(f->ctx.folder, 901);
        QVERIFY(stillHeld.ok());
        open();
        selectIds({gone});
        f->prompter.queueAnswer(Answer::Yes);
        w->onDeleteTask();
        QCOMPARE(status(), QStringLiteral("已成功删除“1”个任务！"));
        QVERIFY(!fs::exists(taskLockFile(f->ctx.folder, gone)));
        QVERIFY(!fs::exists(taskLockFile(f->ctx.folder, 900)));
        QVERIFY(fs::exists(taskLockFile(f->ctx.folder, 901)));
        QVERIFY(fs::exists(taskLockFile(f->ctx.folder, kept)));
        // The holder of the file left still holds the task's lock: no one else gets it.
        QVERIFY(!TaskLock::acquire(f->ctx.folder, 901).ok());
    }
};

QTEST_MAIN(MainWindowLockTest)
#include "main_window_lock_test.moc"

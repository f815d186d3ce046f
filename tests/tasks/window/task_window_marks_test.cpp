// The task window records its chapters in task.db while a pass runs, not only when it ends (also
// while a site asks to wait), and says so when task.db refuses them.

#include "tasks/window/task_window.h"

#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <memory>
#include <optional>

#include "storage/database.h"
#include "storage/db_operations.h"
#include "support/gui/gui_fixture.h"
#include "support/virtual_clock.h"
#include "tasks/capture_runner.h"
#include "tasks/task_fixture.h"

namespace fs = std::filesystem;
using namespace tomewick;

namespace {

int chapterOf(const std::string& url) {
    return std::stoi(url.substr(url.rfind('/') + 1));
}

std::string storyText(int chapter) {
    std::string text = "\n";
    for (int line = 0; line < 30; ++line) {
        text += "第" + std::to_string(chapter) + "章第" + std::to_string(line) + "段，山风吹过林梢。\n";
    }
    return text;
}

std::int64_t chapterFiles(const std::string& save) {
    std::int64_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(save, ec), end; !ec && it != end; it.increment(ec)) {
        n += it->path().extension() == ".txt" ? 1 : 0;
    }
    return n;
}

}  // namespace

class TaskWindowMarksTest : public QObject {
    Q_OBJECT

    std::unique_ptr<gui::GuiFolder> f;
    test::VirtualClock clock;
    std::shared_ptr<test::FakeCapture> fake;

    // One capture at a time on the virtual clock; chapter `waitAt` answers 429 with Retry-After 20
    // the first time.
    std::function<void(RunnerConfig&)> adjust(int waitAt, const std::function<void()>& onSleep) {
        fake = std::make_shared<test::FakeCapture>();
        fake->textOf = [](const std::string& url) { return storyText(chapterOf(url)); };
        auto asked = std::make_shared<std::atomic<int>>(0);
        fake->statusOf = [=](const std::string& url, std::string& retryAfter) -> long {
            if (chapterOf(url) == waitAt && (*asked)++ == 0) {
                retryAfter = "20";
                return 429;
            }
            return 200;
        };
        return [this, onSleep](RunnerConfig& config) {
            config.threads = 1;
            config.clock = clock.runnerClock();
            config.clock.sleep = [this, onSleep](std::chrono::milliseconds ms) {
                clock.sleep(ms);
                onSleep();
            };
            config.pumpIntervalMs = 5;
            auto fakeRef = fake;
            config.capture = [fakeRef](const std::string& u, const CaptureRequest& r, int t, int n,
                                       const ChapterGate& gate, CaptureAnswer& answer) {
                return (*fakeRef)(u, r, t, n, gate, answer);
            };
        };
    }

private slots:
    void initTestCase() { gui::startGuiTest(); }
    void init() { f = std::make_unique<gui::GuiFolder>(); }
    void cleanup() {
        gui::verifyPrompterDrained(f->prompter);
        f.reset();
    }

    void chaptersAreMarkedWhileThePassRuns() {
        const auto id = test::storeRunnerTask(f->ctx.folder, 12);
        std::optional<std::int64_t> marked, written;
        TaskStart* window = nullptr;
        const long long start = clock.sleptMs();
        auto check = [&] {
            if (!marked && clock.sleptMs() - start >= 10'000) {
                marked = loadTaskCount(f->ctx.folder, id)->complete;
                written = chapterFiles(window->runner().saveFolder());
            }
        };
        TaskStart w(f->ctx, id, false, CAPTURE_MANUAL, nullptr, adjust(8, check));
        window = &w;
        QTest::mouseClick(gui::control<QPushButton>(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
        QVERIFY(marked.has_value());
        QCOMPARE(*written, std::int64_t{7});
        QCOMPARE(*marked, std::int64_t{7});  // ten seconds into the site's pause
    }

    void theWindowSaysWhenTaskDbRefusesTheMarks() {
        const auto id = test::storeRunnerTask(f->ctx.folder, 5);
        {
            auto c = Connection::open(f->ctx.folder.database(TASK_DB));
            QVERIFY(c.ok());
            QVERIFY(c->exec("CREATE TRIGGER refuse_marks BEFORE UPDATE OF complete ON ChaptersList "
                            "WHEN NEW.complete = 1 BEGIN SELECT RAISE(ABORT, 'database is locked'); END")
                        .ok());
        }
        TaskStart w(f->ctx, id, false, CAPTURE_MANUAL, nullptr, adjust(0, [] {}));
        QTest::mouseClick(gui::control<QPushButton>(w, "ctrl_btnMulti"), Qt::LeftButton);
        QTRY_VERIFY(!w.runner().busy());
        QVERIFY(!w.isOK());
        const QString line = gui::control<QTextEdit>(w, "ctrl_textProgress")->toPlainText();
        QVERIFY2(line.contains(QStringLiteral("5个已下载的章节未能记入task.db（database is locked）")),
                 qPrintable(line));
        QCOMPARE(loadTaskCount(f->ctx.folder, id)->complete, std::int64_t{0});
    }
};

QTEST_MAIN(TaskWindowMarksTest)
#include "task_window_marks_test.moc"

// A rendering task whose Chromium is killed: the next page starts another browser and the task
// finishes; a browser that keeps dying leaves the rest of the pages failed with the reason, and no
// browser process outlives the run.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "demo_site/demo_site.h"
#include "engine/chapter_capture.h"
#include "engine/log.h"
#include "engine/page_renderer.h"
#include "storage/program_folder.h"
#include "storage/task_store.h"
#include "support/demo_rules.h"
#include "support/temp_dir.h"
#include "tasks/capture_runner.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

// The Chromium processes this test process started itself (the browsers, not their helpers).
std::set<pid_t> browsersOfThisProcess() {
    std::set<pid_t> found;
    const fs::path binary = browserProgram();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (comm) state ppid …": the name may hold blanks, so read from its closing bracket.
        const auto close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent != ::getpid() || state == 'Z') {
            continue;
        }
        if (fs::read_symlink(entry.path() / "exe", ec) == binary) {
            found.insert(std::stoi(name));
        }
    }
    return found;
}

bool reaped(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Watches for the task's browsers and kills them, as a crash would: `killAfter` requests into the
// site the first one, or (killAll) each one as soon as it is up, at most `most` in all.
class Crasher {
public:
    Crasher(demo::DemoSite& site, int killAfter, bool killAll, int most)
        : m_thread([this, &site, killAfter, killAll, most] {
              while (!m_stop) {
                  for (pid_t pid : browsersOfThisProcess()) {
                      std::lock_guard lock(m_mutex);
                      m_seen.insert(pid);
                      const bool due = killAll || site.requestCount() >= killAfter;
                      if (due && m_killed.size() < static_cast<std::size_t>(most) && !m_killed.count(pid)) {
                          ::kill(pid, SIGKILL);
                          m_killed.insert(pid);
                      }
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~Crasher() { stop(); }
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    std::set<pid_t> seen() {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    std::size_t killed() {
        std::lock_guard lock(m_mutex);
        return m_killed.size();
    }

private:
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::set<pid_t> m_seen, m_killed;
    std::thread m_thread;
};

class RenderRestart : public ::testing::Test {
protected:
    void SetUp() override {
        demo::DemoOptions options;
        options.guardedBooks = true;
        options.latencyMs = 20;
        site = std::make_unique<demo::DemoSite>(options);
        ASSERT_GT(site->start(), 0);
        for (const auto& b : site->books()) {
            if (b.id == "script") {
                book = b;
            }
        }
        NewTask t;
        t.name = book.name;
        t.url = site->url(book.tocPath);
        t.code = "UTF-8";
        t.save = (folder.downloadDir() / book.name).string();
        t.rules = demoRuleList(book);
        t.request.render = RENDER_CHAPTERS;
        for (std::size_t i = 0; i < book.chapterTitles.size(); ++i) {
            t.chapters.push_back(
                {book.chapterTitles[i], site->url("/script/" + std::to_string(i + 1) + ".html")});
        }
        fs::create_directories(folder.downloadDir());
        auto id = storeTask(folder, t);
        ASSERT_TRUE(id.ok()) << id.error();
        config.folder = folder;
        config.taskId = *id;
        config.mode = CAPTURE_MULTI;
        config.threads = 2;
        config.timeout = 10;
        config.tries = 1;
        config.switchDelayMs = 0;
        config.pumpIntervalMs = 5;
    }
    int chapters() const { return static_cast<int>(book.chapterTitles.size()); }

    TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());
    std::unique_ptr<demo::DemoSite> site;
    demo::DemoBook book;
    RunnerConfig config;
};

TEST_F(RenderRestart, TheTaskFinishesAfterItsBrowserIsKilled) {
    CaptureRunner runner(config, RunnerHooks{});
    ASSERT_TRUE(runner.load().ok());
    // Two chapters in (each a page and the JSON its script asks for), the browser is killed.
    Crasher crasher(*site, 4, false, 1);
    runner.autoCaptureAction();
    crasher.stop();
    EXPECT_EQ(crasher.killed(), 1u);
    ASSERT_TRUE(runner.finished()) << runner.failureCount();
    auto task = loadTask(folder, config.taskId);
    ASSERT_TRUE(task.ok());
    for (int i = 1; i <= chapters(); ++i) {
        std::ifstream in(fs::path(task->save) / getChapterFilename(i, chapters(), book.chapterTitles[i - 1]));
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find(site->chapterText("script", i - 1).substr(0, 30)), std::string::npos) << i;
    }
    // A new browser took over, and with the run over none is left: each was reaped, not left a zombie.
    const std::set<pid_t> seen = crasher.seen();
    EXPECT_GE(seen.size(), 2u);
    for (pid_t pid : seen) {
        EXPECT_TRUE(reaped(pid)) << pid;
    }
}

TEST_F(RenderRestart, ABrowserThatKeepsDyingFailsTheRestWithTheReason) {
    std::mutex mutex;
    std::vector<std::string> lines;
    const LogSink before = setLogSink([&](std::string_view line) {
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
    });
    CaptureRunner runner(config, RunnerHooks{});
    ASSERT_TRUE(runner.load().ok());
    Crasher crasher(*site, 0, true, 10);
    runner.autoCaptureAction();
    crasher.stop();
    setLogSink(before);
    // Three browsers and no more, however many passes the run made.
    EXPECT_EQ(crasher.seen().size(), static_cast<std::size_t>(INT_BROWSER_DEATHS));
    EXPECT_FALSE(runner.finished());
    auto counts = loadTaskCount(folder, config.taskId);
    ASSERT_TRUE(counts.ok());
    EXPECT_LT(counts->complete, chapters());
    bool said = false;
    for (const auto& line : lines) {
        said = said || line.find(browserGaveUpText()) != std::string::npos;
    }
    EXPECT_TRUE(said);
    for (pid_t pid : crasher.seen()) {
        EXPECT_TRUE(reaped(pid)) << pid;
    }
}

}  // namespace
}  // namespace tomewick::test

// The main window over 1,000 tasks of 1,000 chapters each (offscreen): the time to open it, to refresh
// every row and to refresh the one row of a task that changed. Prints the figures.

#include <QApplication>
#include <QTreeWidget>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/main_window.h"
#include "gui/app_context.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"
#include "storage/task_store.h"
#include "support/gui/scripted_prompter.h"

namespace fs = std::filesystem;
using namespace tomewick;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(const std::function<void()>& job) {
    const auto start = Clock::now();
    job();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double medianSeconds(const std::function<void()>& job, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        times.push_back(seconds(job));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int tasks = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int chapters = argc > 2 ? std::atoi(argv[2]) : 1000;
    const fs::path dir = fs::temp_directory_path() / ("tomewick-bench-main-" + std::to_string(::getpid()));
    fs::create_directories(dir / "download");
    ScriptedPrompter prompter;
    AppContext ctx;
    ctx.folder = programFolderAt(dir);
    ctx.folder.resources = currentExecutableDir();
    ctx.prompter = &prompter;
    std::vector<std::int64_t> ids;
    const double stored = seconds([&] {
        for (int k = 1; k <= tasks; ++k) {
            NewTask t;
            t.name = "书" + std::to_string(k);
            t.url = "http://127.0.0.1:1/" + std::to_string(k) + "/index.html";
            t.code = "UTF-8";
            t.save = (ctx.folder.downloadDir() / t.name).string();
            t.rules = makeRuleList(RuleSet{}, "UTF-8", "UTF-8");
            for (int i = 1; i <= chapters; ++i) {
                t.chapters.push_back({"第" + std::to_string(i) + "章", t.url + std::to_string(i) + ".html"});
            }
            ids.push_back(*storeTask(ctx.folder, t));
        }
    });
    std::printf("stored %d tasks of %d chapters: %.1f s\n", tasks, chapters, stored);
    {
        tomewick::main* window = nullptr;
        const double opened = seconds([&] {
            window = new tomewick::main(ctx);
            window->show();
            QApplication::processEvents();
        });
        std::printf("open the main window: %.3f s (%d rows)\n", opened,
                    window->findChild<QTreeWidget*>("ctrl_treeTasks")->topLevelItemCount());
        const double all = medianSeconds([&] { window->refreshTasks(); }, 5);
        std::printf("refresh every task: %.3f s (median of 5)\n", all);
        const std::int64_t middle = ids[ids.size() / 2];
        const double one = medianSeconds([&] { window->refreshTask(middle); }, 21);
        std::printf("refresh one task: %.4f s (median of 21)\n", one);
        delete window;
    }
    fs::remove_all(dir);
    return 0;
}

// Time to open the task window on a 10,000-chapter task (offscreen). Prints the figure.

#include <QApplication>
#include <QTreeWidget>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "gui/app_context.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"
#include "storage/task_store.h"
#include "support/gui/scripted_prompter.h"
#include "tasks/window/task_window.h"

namespace fs = std::filesystem;
using namespace tomewick;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const fs::path dir = fs::temp_directory_path() / ("tomewick-bench-window-" + std::to_string(::getpid()));
    fs::create_directories(dir / "download");
    ScriptedPrompter prompter;
    AppContext ctx;
    ctx.folder = programFolderAt(dir);
    ctx.folder.resources = currentExecutableDir();  // images and templates laid out beside the program
    ctx.prompter = &prompter;
    NewTask t;
    t.name = "万章";
    t.url = "http://127.0.0.1:1/index.html";
    t.code = "UTF-8";
    t.save = (ctx.folder.downloadDir() / t.name).string();
    t.rules = makeRuleList(RuleSet{}, "UTF-8", "UTF-8");
    const int chapters = argc > 1 ? std::atoi(argv[1]) : 10000;
    for (int i = 1; i <= chapters; ++i) {
        t.chapters.push_back(
            {"第" + std::to_string(i) + "章 夜行", "http://127.0.0.1:1/" + std::to_string(i) + ".html"});
    }
    auto id = storeTask(ctx.folder, t);
    const auto start = std::chrono::steady_clock::now();
    {
        TaskStart window(ctx, *id, false, 0);
        window.show();
        QApplication::processEvents();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("open the task window on %d chapters: %.3f s (%d rows)\n", chapters, seconds,
                    window.findChild<QTreeWidget*>("ctrl_treeChapters")->topLevelItemCount());
    }
    fs::remove_all(dir);
    return 0;
}

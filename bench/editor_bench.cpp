// The chapter list editor on contents of 1,000, 10,000 and 50,000 chapters (offscreen): each edit from its
// button or key, with the list renumbered, re-striped and the visible rows drawn again, against the
// 100 ms budget, and how each grows from the smallest to the largest list (1.0: linear).
// Usage: editor_bench [chapters...]   (default 1000 10000 50000)

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "demo_site/demo_site.h"
#include "editor/chapter_list.h"
#include "editor/edit_history.h"
#include "editor/window/chapter_index_format.h"
#include "editor/window/create_task.h"
#include "gui/app_context.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"
#include "support/demo_rules.h"
#include "support/gui/scripted_prompter.h"

namespace fs = std::filesystem;
using namespace tomewick;
using Clock = std::chrono::steady_clock;

namespace {

double millis(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Each action's time, in the order measured.
using Figures = std::vector<std::pair<std::string, double>>;

struct Bench {
    createTask& editor;
    ScriptedPrompter& prompter;
    Figures& figures;
    QTreeView* tree = editor.findChild<QTreeView*>("ctrl_treeChapters");

    // The edit, then what the user waits for: pending events handled and the list drawn again.
    void run(const char* what, const std::function<void()>& edit) {
        const auto start = Clock::now();
        edit();
        QApplication::processEvents();
        tree->viewport()->repaint();
        figures.emplace_back(what, millis(start));
    }
    void click(const char* name) { editor.findChild<QAbstractButton*>(name)->click(); }
    // Every third row selected: the most scattered selection the moves meet in practice.
    void selectEveryThird() {
        QItemSelection selection;
        for (int row = 0; row < tree->model()->rowCount(); row += 3) {
            selection.select(tree->model()->index(row, 0), tree->model()->index(row, 3));
        }
        tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
};

// The list operations alone, without the window.
void coreFigures(const ChapterList& loaded, Figures& figures) {
    auto time = [&](const char* what, const std::function<void(ChapterList&)>& edit) {
        ChapterList list = loaded;
        for (std::size_t row = 0; row < list.size(); row += 3) {
            list.setSelected(row, true);
        }
        const auto start = Clock::now();
        edit(list);
        figures.emplace_back(std::string("core ") + what, millis(start));
    };
    time("move up (every third row)", [](ChapterList& l) { l.moveUp(); });
    time("move to top (every third row)", [](ChapterList& l) { l.moveTop(); });
    time("delete (every third row)", [](ChapterList& l) { l.deleteSelected(); });
    time("duplicates, keep last", [](ChapterList& l) { l.removeDuplicates(KeepDuplicate::Last); });
    time("non-chapter titles", [](ChapterList& l) { l.findNonChapterTitles(); });
    time("numbering 第1章, zero-filled", [](ChapterList& l) { l.addChapterNumbers("第1章", true, true, 1); });
    time("to Chinese numerals", [](ChapterList& l) { l.convertChapterNumbers(NumeralKind::Chinese); });
    time("reverse", [](ChapterList& l) { l.reverse(); });
    time("delete, recorded and undone", [](ChapterList& l) {
        EditHistory history;
        history.reordering(l, "删除", [](ChapterList& x) { return x.deleteSelected(); });
        history.undo(l);
    });
    time("renumber: every index text", [](ChapterList& l) {
        std::size_t bytes = 0;
        for (std::size_t row = 0; row < l.size(); ++row) {
            bytes += l.indexText(row).size();
        }
        std::printf("%s", bytes == 0 ? " " : "");
    });
    time("re-stripe: every row's tag", [](ChapterList& l) { (void)l.tags(); });
}

Figures measure(int chapters, const fs::path& dir) {
    Figures figures;
    demo::DemoSite site(demo::DemoOptions{0, 0, chapters});
    if (site.start() < 0) {
        std::fprintf(stderr, "demo site did not start\n");
        return figures;
    }
    ScriptedPrompter prompter;
    AppContext ctx;
    ctx.folder = programFolderAt(dir);
    ctx.folder.resources = currentExecutableDir();
    ctx.prompter = &prompter;
    createTask editor(ctx, site.url("/big/index.html"), nullptr);
    editor.receiveRules(test::demoRuleList(test::demoBook("big")));
    auto start = Clock::now();
    editor.show();
    while (editor.chapterList().size() == 0 && millis(start) < 60000) {
        QApplication::processEvents();
    }
    figures.emplace_back("contents read and shown", millis(start));
    coreFigures(editor.chapterList(), figures);
    Bench b{editor, prompter, figures};

    b.selectEveryThird();
    b.run("move up (every third row selected)", [&] { b.click("ctrl_btnUp"); });
    b.run("move down", [&] { b.click("ctrl_btnDown"); });
    b.run("move to top", [&] { b.click("ctrl_btnTop"); });
    b.run("move to bottom", [&] { b.click("ctrl_btnBottom"); });
    b.run("undo (move to bottom)", [&] { b.click("ctrl_btnUndo"); });
    b.run("redo (move to bottom)", [&] { b.click("ctrl_btnRedo"); });
    b.run("invert selection", [&] { b.click("ctrl_btnInvert"); });
    b.run("select all", [&] { b.click("ctrl_btnSelectAll"); });
    b.run("select none", [&] { b.click("ctrl_btnSelectAll"); });
    b.run("non-chapter titles", [&] { b.click("ctrl_btnFindTitles"); });
    b.run("duplicates, keep first", [&] { b.click("ctrl_btnKeepFirst"); });
    b.run("to Chinese numerals", [&] { b.click("ctrl_btnToChinese"); });
    b.run("to Arabic numerals", [&] { b.click("ctrl_btnToArabic"); });
    b.run("undo (to Arabic numerals)", [&] { b.click("ctrl_btnUndo"); });
    QTimer::singleShot(0, &editor, [&] {
        editor.findChild<chapterIndexFormat*>()->findChild<QPushButton*>("ctrl_btnOK")->click();
    });
    b.run("numbering 第1章 (dialog answered at once)", [&] { b.click("ctrl_btnAddIndex"); });
    b.run("reverse", [&] { b.click("ctrl_btnReverse"); });
    b.run("undo (reverse)", [&] { b.click("ctrl_btnUndo"); });
    b.selectEveryThird();
    prompter.queueAnswer(Answer::Yes);
    b.run("delete every third row (answered Yes)", [&] { b.click("ctrl_btnDelete"); });
    b.run("undo (delete)", [&] { b.click("ctrl_btnUndo"); });
    b.run("redo (delete)", [&] { b.click("ctrl_btnRedo"); });
    const int last = b.tree->model()->rowCount() - 1;
    b.tree->selectionModel()->select(b.tree->model()->index(last, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    b.run("last row to top: renumber, re-stripe, draw", [&] { b.click("ctrl_btnTop"); });
    b.run("duplicates when there are none", [&] { b.click("ctrl_btnKeepLast"); });
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) {
        sizes = {1000, 10000, 50000};
    }
    const fs::path dir = fs::temp_directory_path() / ("tomewick-bench-editor-" + std::to_string(::getpid()));
    fs::create_directories(dir / "download");
    std::vector<Figures> all;
    for (int size : sizes) {
        all.push_back(measure(size, dir));
    }
    std::printf("%-46s", "action (ms)");
    for (int size : sizes) {
        std::printf(" %9d", size);
    }
    std::printf("   growth\n");
    for (std::size_t i = 0; i < all.front().size(); ++i) {
        std::printf("%-46s", all.front()[i].first.c_str());
        for (const Figures& f : all) {
            std::printf(" %9.2f", i < f.size() ? f[i].second : -1.0);
        }
        const double first = all.front()[i].second, last = all.back()[i].second;
        // The exponent of n in t ~ n^k between the smallest and the largest list.
        if (sizes.size() > 1 && first > 0.05 && last > 0) {
            std::printf("   %5.2f", std::log(last / first) / std::log(double(sizes.back()) / sizes.front()));
        }
        if (last >= 100.0 && all.front()[i].first.rfind("contents", 0) != 0) {
            std::printf("   OVER 100 ms");
        }
        std::printf("\n");
    }
    fs::remove_all(dir);
    return 0;
}

// The chapter list editor on a 10,000-chapter contents (offscreen): each edit from its button or key,
// with the list renumbered, re-striped and the visible rows drawn again, against the 100 ms budget.
// Usage: editor_bench [chapters]

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "demo_site/demo_site.h"
#include "editor/chapter_list.h"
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

struct Bench {
    createTask& editor;
    ScriptedPrompter& prompter;
    QTreeView* tree = editor.findChild<QTreeView*>("ctrl_treeChapters");

    // The edit, then what the user waits for: pending events handled and the list drawn again.
    double run(const std::function<void()>& edit) {
        const auto start = Clock::now();
        edit();
        QApplication::processEvents();
        tree->viewport()->repaint();
        return millis(start);
    }
    void click(const char* name) { editor.findChild<QAbstractButton*>(name)->click(); }
    void reload() {
        editor.onResreshTask();
        QApplication::processEvents();
    }
    // Every third row selected: the most scattered selection the moves meet in practice.
    void selectEveryThird() {
        QItemSelection selection;
        for (int row = 0; row < tree->model()->rowCount(); row += 3) {
            selection.select(tree->model()->index(row, 0), tree->model()->index(row, 3));
        }
        tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    void report(const char* what, double ms) {
        std::printf("%-44s %8.2f ms%s\n", what, ms, ms < 100.0 ? "" : "   OVER 100 ms");
    }
};

// The list operations alone, without the window.
void coreFigures(const ChapterList& loaded) {
    auto time = [&](const char* what, const std::function<void(ChapterList&)>& edit) {
        ChapterList list = loaded;
        for (std::size_t row = 0; row < list.size(); row += 3) {
            list.setSelected(row, true);
        }
        const auto start = Clock::now();
        edit(list);
        std::printf("  core %-39s %8.2f ms\n", what, millis(start));
    };
    time("move up (every third row)", [](ChapterList& l) { l.moveUp(); });
    time("move to top (every third row)", [](ChapterList& l) { l.moveTop(); });
    time("delete (every third row)", [](ChapterList& l) { l.deleteSelected(); });
    time("duplicates, keep last", [](ChapterList& l) { l.removeDuplicates(KeepDuplicate::Last); });
    time("non-chapter titles", [](ChapterList& l) { l.findNonChapterTitles(); });
    time("numbering 第1章, zero-filled", [](ChapterList& l) { l.addChapterNumbers("第1章", true, true); });
    time("to Chinese numerals", [](ChapterList& l) { l.convertChapterNumbers(NumeralKind::Chinese); });
    time("renumber: every index text", [](ChapterList& l) {
        std::size_t bytes = 0;
        for (std::size_t row = 0; row < l.size(); ++row) {
            bytes += l.indexText(row).size();
        }
        std::printf("%s", bytes == 0 ? " " : "");
    });
    time("re-stripe: every row's tag", [](ChapterList& l) { (void)l.tags(); });
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int chapters = argc > 1 ? std::atoi(argv[1]) : 10000;
    demo::DemoSite site(demo::DemoOptions{0, 0, chapters});
    if (site.start() < 0) {
        std::fprintf(stderr, "demo site did not start\n");
        return 1;
    }
    const fs::path dir = fs::temp_directory_path() / ("tomewick-bench-editor-" + std::to_string(::getpid()));
    fs::create_directories(dir / "download");
    ScriptedPrompter prompter;
    AppContext ctx;
    ctx.folder = programFolderAt(dir);
    ctx.folder.resources = currentExecutableDir();
    ctx.prompter = &prompter;
    {
        createTask editor(ctx, site.url("/big/index.html"), nullptr);
        editor.receiveRules(test::demoRuleList(test::demoBook("big")));
        auto start = Clock::now();
        editor.show();
        while (editor.chapterList().size() == 0 && millis(start) < 60000) {
            QApplication::processEvents();
        }
        Bench b{editor, prompter};
        std::printf("%zu chapters; contents read and shown in %.0f ms\n", editor.chapterList().size(),
                    millis(start));
        coreFigures(editor.chapterList());

        b.selectEveryThird();
        b.report("move up (every third row selected)", b.run([&] { b.click("ctrl_btnUp"); }));
        b.report("move down", b.run([&] { b.click("ctrl_btnDown"); }));
        b.report("move to top", b.run([&] { b.click("ctrl_btnTop"); }));
        b.report("move to bottom", b.run([&] { b.click("ctrl_btnBottom"); }));
        b.report("invert selection", b.run([&] { b.click("ctrl_btnInvert"); }));
        b.report("select all (Ctrl+A)", b.run([&] { b.click("ctrl_btnSelectAll"); }));
        b.report("select none", b.run([&] { b.click("ctrl_btnSelectAll"); }));
        b.report("non-chapter titles", b.run([&] { b.click("ctrl_btnFindTitles"); }));
        b.report("duplicates, keep first", b.run([&] { b.click("ctrl_btnKeepFirst"); }));
        b.report("to Chinese numerals", b.run([&] { b.click("ctrl_btnToChinese"); }));
        b.report("to Arabic numerals", b.run([&] { b.click("ctrl_btnToArabic"); }));
        QTimer::singleShot(0, &editor, [&] {
            editor.findChild<chapterIndexFormat*>()->findChild<QPushButton*>("ctrl_btnOK")->click();
        });
        b.report("numbering 第1章 (dialog answered at once)", b.run([&] { b.click("ctrl_btnAddIndex"); }));
        b.selectEveryThird();
        prompter.queueAnswer(Answer::Yes);
        b.report("delete every third row (answered Yes)", b.run([&] { b.click("ctrl_btnDelete"); }));
        b.reload();
        const int last = b.tree->model()->rowCount() - 1;
        b.tree->selectionModel()->select(b.tree->model()->index(last, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        b.report("last row to top: renumber, re-stripe, draw", b.run([&] { b.click("ctrl_btnTop"); }));
        b.report("duplicates when there are none", b.run([&] { b.click("ctrl_btnKeepLast"); }));
    }
    fs::remove_all(dir);
    return 0;
}

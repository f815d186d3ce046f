#pragma once

// A fresh program folder for a window test: databases and download folder in a temporary folder,
// images and templates read from the project, every box answered by a ScriptedPrompter.

#include <QTest>

#include "engine/chapter_capture.h"
#include "gui/app_context.h"
#include "gui/fonts.h"
#include "gui/images.h"
#include "storage/db_operations.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"
#include "storage/task_store.h"
#include "support/gui/scripted_prompter.h"
#include "support/sample_task.h"
#include "support/temp_dir.h"

#include <QtTest>

#include <filesystem>
#include <string>
#include <vector>

namespace tomewick::gui {

// The window's control with that object name (its member name); the test stops when there is none.
template <class T>
T* control(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromUtf8(name));
    if (!found) {
        qFatal("no control named %s", name);
    }
    return found;
}

inline void startGuiTest() {
    initEmbeddedResources();
    installFontFallbacks();
}

// Every box a test shows must have been expected, and every scripted answer used.
inline void verifyPrompterDrained(const ScriptedPrompter& prompter) {
    QVERIFY2(prompter.unexpected().isEmpty(), qPrintable(prompter.unexpected().join("; ")));
    QCOMPARE(prompter.pendingAnswers(), 0);
}

struct GuiFolder {
    test::TempDir dir{"tomewick-gui"};
    ScriptedPrompter prompter;
    AppContext ctx;

    GuiFolder() {
        ctx.folder = programFolderAt(dir.path());
        ctx.folder.resources = test::sourceDir();
        ctx.prompter = &prompter;
    }
    // Leaving the test: every box it showed was expected and every scripted answer was used.
    ~GuiFolder() { verifyPrompterDrained(prompter); }
    GuiFolder(const GuiFolder&) = delete;
    GuiFolder& operator=(const GuiFolder&) = delete;

    std::filesystem::path saveDir(const std::string& name) const { return ctx.folder.downloadDir() / name; }

    // A stored task of `chapters` chapters whose first `complete` are marked downloaded; with `files`
    // their chapter files are written into the save folder.
    std::int64_t addTask(const std::string& name, int chapters, int complete, bool files = false) {
        test::SampleTask task;
        task.name = name;
        task.chapters = chapters;
        task.complete = complete;
        task.files = files;
        return stored(task);
    }

    // The task stored; the test stops when it cannot be.
    std::int64_t stored(const test::SampleTask& task) {
        auto id = test::storeSampleTask(ctx.folder, task);
        if (!id) {
            qFatal("storing the task failed: %s", id.error().c_str());
        }
        return *id;
    }

    std::int64_t scalar(const std::string& sql, const SqlParams& params = {}, std::string_view db = TASK_DB) {
        auto rows = getDatabFromSQL(ctx.folder, sql, params, db);
        if (!rows || rows->empty() || rows->front().empty()) {
            return -1;
        }
        return sqlInt(rows->front().front(), -1);
    }
};

}  // namespace tomewick::gui

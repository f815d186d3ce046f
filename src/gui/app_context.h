#pragma once

// What every window is handed when it is opened: no singletons.

#include "gui/prompter.h"
#include "storage/program_folder.h"
#include "storage/settings.h"

#include <cstdint>

namespace tomewick {

// The few operations of the main window that child windows call back into (task window, wizard,
// history). Absent in tests that open a child on its own.
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    // A task stored by the editor: listed at the top; with `start` its task window opens at once.
    virtual void addTaskToMainWindow(std::int64_t task_id, int start) = 0;
    // Opens the task window for a listed task and refreshes its row afterwards.
    virtual void openTaskWindow(std::int64_t task_id) = 0;
    // After a reset in the task window (`complete` 0): the row shows the not-started image.
    virtual void setTaskInfo(std::int64_t task_id, int complete) = 0;
    // Re-reads one task's row (counts, image, progress text).
    virtual void refreshTask(std::int64_t task_id) = 0;
};

struct AppContext {
    ProgramFolder folder;
    Settings settings;
    Prompter* prompter = nullptr;
    MainWindowLink* mainWindow = nullptr;
};

}  // namespace tomewick

#include "app/task_window_opener.h"

#include "tasks/window/task_window.h"

#include <QPointer>

namespace tomewick {

TaskOutcome openTaskStart(AppContext& ctx, std::int64_t task_id, bool view, int mode, QWidget* parent) {
    // The window may delete itself on close: read how it ended before it goes.
    QPointer<TaskStart> window = new TaskStart(ctx, task_id, view, mode, parent);
    TaskOutcome outcome;
    QObject::connect(window, &QDialog::finished, window, [&outcome, window] {
        if (window) {
            outcome = window->outcome();
        }
    });
    window->exec();
    if (window) {
        outcome = window->outcome();
        delete window;
    }
    return outcome;
}

}  // namespace tomewick

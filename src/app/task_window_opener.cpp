#include "app/task_window_opener.h"

#include "tasks/window/task_window.h"

#include <QPointer>

namespace tomewick {

bool openTaskStart(AppContext& ctx, std::int64_t task_id, bool view, int mode, QWidget* parent) {
    // The window may delete itself on close: read its flag before it goes.
    QPointer<TaskStart> window = new TaskStart(ctx, task_id, view, mode, parent);
    bool ok = false;
    QObject::connect(window, &QDialog::finished, window, [&ok, window] {
        if (window) {
            ok = window->isOK();
        }
    });
    window->exec();
    if (window) {
        ok = window->isOK();
        delete window;
    }
    return ok;
}

}  // namespace tomewick

#pragma once

// Opens the task window modally and returns its finished flag. Kept apart from the main window so the
// main window can be built and tested without the capture machinery behind the task window.

#include "gui/app_context.h"
#include "tasks/task_batch.h"

#include <cstdint>

class QWidget;

namespace tomewick {

TaskOutcome openTaskStart(AppContext& ctx, std::int64_t task_id, bool view, int mode, QWidget* parent);

}  // namespace tomewick

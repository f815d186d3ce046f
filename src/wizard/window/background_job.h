#pragma once

// Engine work of a wizard test run on a worker thread while the window keeps answering: the GUI
// thread waits in a local event loop, relays the walk's progress to a progress window and passes
// its 取消 back to the walk.

#include <QString>

#include <functional>

class QWidget;

namespace tomewick {

class Prompter;
class ProgressReporter;

// How a job ended.
enum class JobEnd { Finished, Cancelled };

// Runs `work` on its own thread. With `progress` a progress window titled `title` is shown over
// `parent` once the work opens its reporter; its 取消 makes the reporter report cancelled and the
// wait goes on until the work returns. Without `progress` the reporter is still given (it counts
// nothing) and `cancel` (checked while waiting) abandons the work: it finishes on its own and its
// results are dropped, so `work` must own everything it touches.
JobEnd runBackgroundJob(QWidget* parent, Prompter* prompter, const QString& title, bool progress,
                        const std::function<void(ProgressReporter&)>& work,
                        const std::function<bool()>& cancel);

}  // namespace tomewick

#pragma once

// Engine work (a fetch, a contents walk) run on a worker thread while the window keeps answering: the
// GUI thread waits in a local event loop, relays the work's progress to a view (the progress window)
// and passes the view's 取消 back to the work.

#include <functional>

namespace tomewick {

class ProgressReporter;

// How a job ended.
enum class JobEnd { Finished, Cancelled };

// Runs `work` on its own thread. With a `view` (used on the GUI thread only), the view is opened once the
// work opens its reporter and shows its steps; the view's cancelling makes the reporter report
// cancelled and the wait goes on until the work returns. Without a view the reporter is still given
// (it counts nothing) and `cancel` (checked while waiting) abandons the work: it finishes on its own
// and its results are dropped, so `work` must own everything it touches.
JobEnd runBackgroundJob(ProgressReporter* view, const std::function<void(ProgressReporter&)>& work,
                        const std::function<bool()>& cancel);

}  // namespace tomewick

#include "gui/background_job.h"

#include "engine/fetch.h"
#include "engine/progress.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tomewick {

namespace {

constexpr int INT_POLL_MS = 30;

// Shared between the worker and the GUI thread; lives until both are done with it.
struct JobState : ProgressReporter {
    std::mutex mutex;
    bool opened = false;
    bool closed = false;
    std::string title;
    int steps = 0;
    int step = 0;
    std::string text;
    bool fresh = false;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::function<void(ProgressReporter&)> work;

    void open(std::string_view t, int s) override {
        std::lock_guard lock(mutex);
        opened = true;
        title = t;
        steps = s;
    }
    void update(int s, std::string_view t) override {
        std::lock_guard lock(mutex);
        step = s;
        text = t;
        fresh = true;
    }
    bool cancelled() const override { return stop.load(); }
    void close() override {
        std::lock_guard lock(mutex);
        closed = true;
    }
};

}  // namespace

JobEnd runBackgroundJob(ProgressReporter* view, const std::function<void(ProgressReporter&)>& work,
                        const std::function<bool()>& cancel) {
    auto state = std::make_shared<JobState>();
    state->work = work;
    std::thread([state] {
        // Work given up stops fetching: its fetches end as soon as the job is told to stop.
        FetchCancelScope scope(&state->stop);
        state->work(*state);
        state->work = nullptr;
        state->done = true;
    }).detach();

    QEventLoop loop;
    QTimer poll;
    bool abandoned = false;
    bool viewOpen = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (state->done) {
            loop.quit();
            return;
        }
        if (view) {
            bool show = false;
            bool fresh = false;
            int steps = 0, step = 0;
            std::string text, t;
            {
                std::lock_guard lock(state->mutex);
                show = state->opened && !state->closed;
                fresh = state->fresh;
                state->fresh = false;
                steps = state->steps;
                step = state->step;
                text = state->text;
                t = state->title;
            }
            if (show && !viewOpen && !view->cancelled()) {
                view->open(t, steps);
                viewOpen = true;
            }
            if (fresh && viewOpen) {
                view->update(step, text);
            }
            if (view->cancelled()) {
                state->stop = true;
            }
        }
        if (cancel && cancel()) {
            state->stop = true;
            // A walk stops at its next page; a single fetch is not waited for.
            if (!view) {
                abandoned = true;
                loop.quit();
            }
        }
    });
    poll.start(INT_POLL_MS);
    loop.exec();
    poll.stop();
    const bool cancelledByView = view && view->cancelled();
    if (viewOpen) {
        view->close();
    }
    if (abandoned) {
        return JobEnd::Cancelled;
    }
    return cancelledByView ? JobEnd::Cancelled : JobEnd::Finished;
}

}  // namespace tomewick

#pragma once

// The capture of one stored task in passes: multi-threaded (at most Thread captures at once),
// single-threaded, the smart checkpoint, automatic retries, pause, close and reset. Captures run on
// worker threads and only report (chapter id, ok); every row and database update happens on the
// thread that owns the runner.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/chapter_capture.h"
#include "engine/result.h"
#include "storage/program_folder.h"
#include "storage/task_store.h"
#include "tasks/final_output.h"

namespace tomewick {

enum CaptureMode : int { CAPTURE_MANUAL = 0, CAPTURE_SMART = 1, CAPTURE_MULTI = 2, CAPTURE_SINGLE = 3 };

using CaptureFunction =
    std::function<Status(const std::string& url, const CaptureRequest& request, int timeout, int tries)>;

struct RunnerRow {
    std::int64_t id = 0;
    std::string title, url, filename, size;
    bool complete = false;
};

enum class PassKind { None, Multi, Single };

// What the task window (or the command line) is told; every hook may be empty.
struct RunnerHooks {
    std::function<void(double fraction, const std::string& text)> progress;  // fraction within 0..1
    std::function<void(std::size_t row, bool scroll)> rowChanged;
    std::function<void(const std::string& text)> status;  // with the @1/@2 emphasis markup
    std::function<void(PassKind kind)> passKind;
    std::function<void()> stateChanged;       // running / finished / buttons may have changed
    std::function<void()> pump;               // lets the user act while the runner waits
    std::function<bool()> askSwitchToSingle;  // mode 0 checkpoint question
    std::function<void(const std::vector<std::size_t>& rows)> failuresShown;
    std::function<Result<OutputResult>()> output;  // default: outputTaskFile
    std::function<void()> outputStarted;
    std::function<void()> finish;  // the window should finish now
};

// The save folder, form and encoding chosen at a fresh start.
struct OutputChoice {
    std::string save;
    int saveModel = 0;
    std::string code;
};

struct RunnerConfig {
    ProgramFolder folder;
    std::int64_t taskId = 0;
    int mode = CAPTURE_MANUAL;
    int threads = 5;  // 1..64
    int autoTry = 3;
    int timeout = 15;
    int tries = 3;
    int switchDelayMs = 5000;  // smart checkpoint pause before going single-threaded
    int pumpIntervalMs = 30;
    CaptureFunction capture;               // empty: captureChapter
    std::function<OutputChoice()> choice;  // empty: the task row's stored values
};

class CaptureRunner {
public:
    CaptureRunner(RunnerConfig config, RunnerHooks hooks);
    ~CaptureRunner();
    CaptureRunner(const CaptureRunner&) = delete;
    CaptureRunner& operator=(const CaptureRunner&) = delete;

    // Reads the task, its chapters and its rules.
    Status load();

    void multithreadingStart(int part = 0);
    void generalCaptureStart(int part = 0);
    void stop();               // pause
    void close();              // closing confirmed
    void autoCaptureAction();  // the automatic-retry step
    // Reset; deleteFiles removes the chapter files and the recorded output first.
    void recaptureBook(bool deleteFiles);
    // model 0 multi-threaded, 1 single-threaded; recapture also takes complete rows again.
    void onCaptureSelectionChapters(const std::vector<std::size_t>& rows, int model, bool recapture);
    // The window finishes: the history row gets the complete count.
    void overTask(bool view);

    const TaskRow& task() const { return m_task; }
    const std::vector<RunnerRow>& rows() const { return m_rows; }
    const std::string& saveFolder() const { return m_tailSave; }
    bool running() const { return m_running; }
    bool busy() const { return m_inPass; }  // a pass is on the stack (also while winding down)
    bool finished() const { return m_finished; }
    bool closing() const { return m_closing; }
    bool retrying() const { return m_retryLabels; }
    bool outputLocked() const { return m_outputLocked; }
    bool checkpointTaken() const { return m_checkpoint; }
    bool resetDone() const { return m_resetFlag; }
    int passCounter() const { return m_passCounter; }
    int handedOut() const { return m_counter; }
    std::size_t passSize() const { return m_passSize; }
    std::int64_t completeCount() const { return m_completeCount; }
    std::vector<std::int64_t> pendingIds() const;
    std::size_t failureCount() const { return m_failures.size(); }
    int maxLiveWorkers() const { return m_maxInFlight; }
    int passesRun() const { return m_passesRun; }
    const std::string& lastOutputError() const { return m_outputError; }
    // Progress with the handed-out counter, shown on opening and after a reset.
    double progressFraction() const;

private:
    struct Report {
        std::int64_t id;
        bool ok;
    };
    struct Job {
        std::int64_t id;
        std::string url;
        CaptureRequest request;
    };

    void runPass(PassKind kind, int part);
    void autoStep();
    void drainRetries();
    bool startPass();
    void multiLoop(int part);
    bool singleLoop(int part);
    void endOfPass(int part);
    // Complete rows whose file is gone become incomplete (rows and database); their ids.
    std::vector<std::int64_t> uncompleteVanishedChapters();
    bool checkpointDue() const;
    void submit(std::size_t row);
    // Waits for a report (or the pump interval), drains every report; true when any arrived.
    bool waitReports();
    void drainReports();
    void applySuccess(std::int64_t id, const std::string& text, bool scroll);
    void applyWaitingSuccesses();
    void flushMarks(bool force);
    void waitAllWorkers();
    void sleepPumping(int ms);
    void doReset(bool deleteFiles);
    std::size_t rowOf(std::int64_t id) const;
    bool fileExists(const RunnerRow& row) const;
    void showProgress(const std::string& text);
    void ensureWorkers();
    void workerLoop();

    RunnerConfig m_config;
    RunnerHooks m_hooks;

    TaskRow m_task;
    std::vector<RunnerRow> m_rows;
    std::unordered_map<std::int64_t, std::size_t> m_index;
    std::array<std::string, 14> m_rules{};

    std::deque<std::int64_t> m_pending;
    std::vector<std::int64_t> m_failures;
    std::deque<std::int64_t> m_successes;
    std::vector<std::int64_t> m_toMark;
    std::int64_t m_completeCount = 0;
    std::size_t m_passSize = 0;
    int m_counter = 0;
    int m_passCounter = 0;
    std::string m_tailSave, m_tailCode;
    bool m_go = false, m_running = false, m_checkpoint = false, m_resetFlag = false, m_finished = false;
    bool m_closing = false, m_paused = false, m_hadFresh = false, m_resetSinceFresh = false;
    bool m_inPass = false, m_retryDue = false, m_retryLabels = false, m_outputLocked = false;
    bool m_resetPending = false, m_resetDelete = false;
    int m_inFlight = 0, m_maxInFlight = 0, m_passesRun = 0;
    std::chrono::steady_clock::time_point m_lastFlush{};
    std::string m_outputError;

    // Shared with the workers; one lock guards jobs, reports and the stop flag.
    std::mutex m_mutex;
    std::condition_variable m_jobReady, m_reportReady;
    std::deque<Job> m_jobs;
    std::deque<Report> m_reports;
    bool m_stopWorkers = false;
    std::vector<std::thread> m_workers;
};

}  // namespace tomewick

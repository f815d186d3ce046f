#pragma once

// The capture of one stored task in passes: multi-threaded (at most Thread captures at once),
// single-threaded, the smart checkpoint, automatic retries, pause, close and reset. Captures run on
// worker threads and only report (chapter id, ok); every row and database update happens on the
// thread that owns the runner.
//
// Polite capture (on unless the settings or the config turn it off): each host's pace (captures at
// once, spacing, pauses a site asks for) is learned as answers come and stored per domain; chapter
// texts that look like block pages, copies of another chapter or far too short are not saved and
// are retried; before the output is written the book's integrity report is built, and a book it
// finds broken is written only when the confirmOutput hook says so.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/chapter_capture.h"
#include "engine/result.h"
#include "storage/program_folder.h"
#include "storage/task_store.h"
#include "tasks/chapter_checks.h"
#include "tasks/final_output.h"
#include "tasks/site_pace.h"

namespace tomewick {

enum CaptureMode : int { CAPTURE_MANUAL = 0, CAPTURE_SMART = 1, CAPTURE_MULTI = 2, CAPTURE_SINGLE = 3 };

// One chapter's capture: the text goes through `gate` before it is written (a non-empty answer
// rejects it: nothing is written and the capture fails); `answer` gets the site's status and
// Retry-After for the pace.
using CaptureFunction =
    std::function<Status(const std::string& url, const CaptureRequest& request, int timeout, int tries,
                         const ChapterGate& gate, CaptureAnswer& answer)>;

struct RunnerRow {
    std::int64_t id = 0;
    std::string title, url, filename, size;
    bool complete = false;
};

enum class PassKind { None, Multi, Single };

// A site asked the whole queue to wait.
struct PauseEvent {
    std::string host;
    long long secondsLeft = 0;  // 0: the pause is over and capture goes on
    std::string text;           // pauseStatusText(secondsLeft): "网站要求暂停N秒", empty at 0
};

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
    // While a site asks the queue to wait: when the pause begins, about once a second while it
    // lasts, and with secondsLeft 0 when capture goes on. Called on the runner's thread.
    std::function<void(const PauseEvent& event)> paused;
    // The output is about to be written over a book whose report lists chapters to recapture
    // (IntegrityReport::toRecapture() not empty); true writes it anyway. Empty: it is not written,
    // the task stays unfinished and lastOutputError() says why.
    std::function<bool(const IntegrityReport& report)> confirmOutput;
};

// Time as the pace sees it, and waiting for it. Tests hand a virtual clock that moves when slept on.
struct RunnerClock {
    PaceNow now;                                           // empty: the system clock
    std::function<void(std::chrono::milliseconds)> sleep;  // empty: a real wait that keeps pumping
    PaceJitter jitter;                                     // empty: random
};

// The learned pace and the chapter checks.
struct PoliteOptions {
    bool enabled = true;
    std::vector<std::string> signatures;  // block page signatures besides the defaults and learned ones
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
    CaptureFunction capture;               // empty: captureChapterForBatch
    std::function<OutputChoice()> choice;  // empty: the task row's stored values
    std::optional<PoliteOptions> polite;   // empty: from the program folder's settings
    RunnerClock clock;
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
    // The book as it stands: chapters missing, rejected (with the reason), duplicated, suspiciously
    // short, gaps in 第N章 numbers, and those captured after rejections. Indexes are row indexes.
    IntegrityReport integrityReport() const;
    // Captures the checks rejected in this runner's life, by kind (None: all of them).
    int rejectedCount(ChapterRejection kind = ChapterRejection::None) const;
    bool politeEnabled() const { return m_polite.enabled; }
    // Progress with the handed-out counter, shown on opening and after a reset.
    double progressFraction() const;

private:
    struct Report {
        std::int64_t id = 0;
        bool ok = false;
        ChapterVerdict verdict;
        bool kept = false;                        // refused by the checks, saved anyway
        std::optional<std::uintmax_t> fileBytes;  // as the capture reported it
    };
    struct Job {
        std::int64_t id = 0;
        std::string url;
        CaptureRequest request;
        std::int64_t index = 0;  // row, as the checks count chapters
        std::string host;
        // The kind of the last refusal: a copy or a short text refused the same way before is kept.
        ChapterRejection refusedBefore = ChapterRejection::None;
    };
    // What the checks said about a chapter in this runner's life.
    struct ChapterNotes {
        ChapterVerdict verdict;
        std::vector<std::string> rejectedBefore;
        ChapterRejection lastRefusal = ChapterRejection::None;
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
    void setUpPolite();
    void seedChecksFromBook();
    void saveLearnedPace();
    PaceTime paceNow() const;
    // Waits on the clock, keeping reports drained and the pump going; stops early when paused.
    void paceSleep(PaceClock::duration duration);
    // Holds the queue while a site asks to wait and until the host's next start; false when stopped.
    bool waitForPace(std::size_t row);
    bool hostHasRoom(std::size_t row) const;
    bool willSubmit(std::size_t row, int part) const;
    void notePaused(std::size_t row, long long secondsLeft);
    bool outputAllowed();
    void noteVerdict(const Report& r, std::size_t row);

    RunnerConfig m_config;
    RunnerHooks m_hooks;

    TaskRow m_task;
    std::vector<RunnerRow> m_rows;
    std::unordered_map<std::int64_t, std::size_t> m_index;
    std::array<std::string, 14> m_rules{};

    std::deque<std::int64_t> m_pending;
    std::vector<std::int64_t> m_failures;
    std::deque<std::int64_t> m_successes;
    std::unordered_map<std::int64_t, std::uintmax_t> m_writtenBytes;  // of successes, as reported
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

    PoliteOptions m_polite;
    std::unique_ptr<SitePace> m_pace;         // null when polite capture is off
    std::unique_ptr<ChapterChecks> m_checks;  // the same
    std::vector<std::string> m_hosts;         // the host of each row's address, shared by its jobs
    std::unordered_map<std::string, int> m_hostInFlight;
    std::unordered_map<std::int64_t, ChapterNotes> m_notes;
    std::array<int, 4> m_rejected{};
    long long m_pauseShown = 0;

    // Shared with the workers; one lock guards jobs, reports and the stop flag.
    std::mutex m_mutex;
    std::condition_variable m_jobReady, m_reportReady, m_jobTaken;
    std::deque<Job> m_jobs;
    std::deque<Report> m_reports;
    bool m_stopWorkers = false;
    std::vector<std::thread> m_workers;
};

}  // namespace tomewick

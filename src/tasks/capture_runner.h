#pragma once

// The capture of one stored task in passes: multi-threaded (at most Thread captures at once),
// single-threaded, the smart checkpoint, automatic retries, pause, close and reset. Captures run on
// worker threads and only report (chapter id, ok); every row and database update happens on the
// thread that owns the runner.
//
// Polite capture (on unless the settings or the config turn it off): each host's pace (captures at
// once, spacing, pauses a site asks for) is learned as answers come and stored per host and port; chapter
// texts that look like block pages, copies of another chapter or far too short are not saved and
// are retried; before the output is written the book's integrity report is built, and a book it
// finds broken is written only when the confirmOutput hook says so.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/chapter_capture.h"
#include "engine/fetch.h"
#include "engine/result.h"
#include "storage/program_folder.h"
#include "storage/task_store.h"
#include "tasks/capture_pace.h"
#include "tasks/capture_refusals.h"
#include "tasks/capture_workers.h"
#include "tasks/chapter_checks.h"
#include "tasks/completion_marks.h"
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

// Where the runner stands. Running: a pass hands out chapters; Paused: the user paused (or a
// selected-chapter pass interrupted the pending ones, or a reset), the next start resumes; Finished:
// a pass left nothing pending and the output was written; Closing: closing was confirmed; GaveUp: a
// site kept refusing, the pass winds down and leaves its chapters for the next run.
enum class RunnerState { Idle, Running, Paused, Finished, Closing, GaveUp };

// What the task window (or the command line) is told. Every hook has a default that does nothing
// (the questions answer no); an empty one is taken as its default.
struct RunnerHooks {
    // fraction within 0..1
    std::function<void(double fraction, const std::string& text)> progress = [](double, const std::string&) {
    };
    std::function<void(std::size_t row, bool scroll)> rowChanged = [](std::size_t, bool) {};
    // with the @1/@2 emphasis markup
    std::function<void(const std::string& text)> status = [](const std::string&) {};
    std::function<void(PassKind kind)> passKind = [](PassKind) {};
    std::function<void()> stateChanged = [] {};  // running / finished / buttons may have changed
    std::function<void()> pump = [] {};          // lets the user act while the runner waits
    std::function<bool()> askSwitchToSingle = [] { return false; };  // mode 0 checkpoint question
    std::function<void(const std::vector<std::size_t>& rows)> failuresShown =
        [](const std::vector<std::size_t>&) {};
    std::function<Result<OutputResult>()> output;  // empty: outputTaskFile of the task
    std::function<void()> outputStarted = [] {};
    std::function<void()> finish = [] {};  // the window should finish now
    // While a site asks the queue to wait: when the pause begins, about once a second while it
    // lasts, and with secondsLeft 0 when capture goes on. Called on the runner's thread.
    std::function<void(const PauseEvent& event)> paused = [](const PauseEvent&) {};
    // The output is about to be written over a book whose report lists chapters to recapture
    // (IntegrityReport::toRecapture() not empty); true writes it anyway. By default it is not written,
    // the task stays unfinished and lastOutputError() says why.
    std::function<bool(const IntegrityReport& report)> confirmOutput = [](const IntegrityReport&) {
        return false;
    };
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
    void stop();   // pause
    void close();  // closing confirmed
    // The task's request settings read again after they changed; not while a pass runs.
    void reloadRequest();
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
    RunnerState state() const { return m_state; }
    bool running() const { return m_state == RunnerState::Running; }
    // A pass is on the stack (also while winding down).
    bool busy() const { return m_pass != PassKind::None; }
    bool finished() const { return m_state == RunnerState::Finished; }
    bool closing() const { return m_state == RunnerState::Closing; }
    bool retrying() const { return m_retryLabels; }
    bool outputLocked() const { return m_outputLocked; }
    bool checkpointTaken() const { return m_checkpoint; }
    bool resetDone() const { return m_resetDone; }
    int passCounter() const { return m_passCounter; }
    int handedOut() const { return m_counter; }
    std::size_t passSize() const { return m_passSize; }
    std::int64_t completeCount() const { return m_completeCount; }
    std::vector<std::int64_t> pendingIds() const;
    std::size_t failureCount() const { return m_failures.size(); }
    int maxLiveWorkers() const { return m_workers.maxRunning(); }
    int passesRun() const { return m_passesRun; }
    const std::string& lastOutputError() const { return m_outputError; }
    // Chapters complete here whose marks task.db has refused so far (each flush tries them again).
    std::size_t unrecordedMarks() const { return m_marks.waiting(); }
    // Why the last pass gave up on a site that kept refusing; empty when it did not.
    const std::string& gaveUpReason() const { return m_gaveUp; }
    // The book as it stands: chapters missing, rejected (with the reason), duplicated, suspiciously
    // short, gaps in 第N章 numbers, and those captured after rejections. Indexes are row indexes.
    IntegrityReport integrityReport() const;
    // Captures the checks rejected in this runner's life, by kind (None: all of them).
    int rejectedCount(ChapterRejection kind = ChapterRejection::None) const;
    bool politeEnabled() const { return m_polite.enabled; }
    int threads() const { return m_config.threads; }
    // The pace each site of the task is captured at now (none with polite capture off).
    std::vector<PaceInUse> paceInUse() const;
    // Forgets the pace stored for the task's sites, so the next pass starts from Thread (not while a
    // pass runs); the sites that had one.
    Result<std::vector<std::string>> resetPace();
    // Progress with the handed-out counter, shown on opening and after a reset.
    double progressFraction() const;
    // Why each row is not in, by its last capture in this runner's life ("页面不存在（404）", the
    // checks' reason); empty for a row complete or not tried.
    std::vector<std::string> missingReasons() const;
    // Rows not in whose last capture answered 404 or 410.
    std::size_t notFoundCount() const;

    struct KeepResult {
        std::size_t kept = 0;  // chapters now complete with the text they were refused with
        std::size_t left = 0;  // chapters the report still lists to capture again
    };
    // "保留这些章节": the refused chapters of the report kept as they are, with the text they were
    // refused with (never a text other chapters were refused too); the book whole, the output is
    // written. Only between passes.
    KeepResult keepListed();

private:
    // How a pass ended, and so what follows it.
    enum class PassEnd { Stopped, Failures, PartDone, Done, GaveUp };
    // Whether applying a success shows progress or only changes the row.
    enum class Show { Progress, RowOnly };

    // capture_runner.cpp: loading, the public operations, reset
    PassEnd runPass(PassKind kind, int part);
    PassEnd autoStep();
    void retryWhileDue(PassEnd end);
    void endRun();
    void doReset(bool deleteFiles);
    void setUpPolite();
    void seedChecksFromBook();
    void enterPaused();
    std::size_t rowOf(std::int64_t id) const;
    bool fileExists(const RunnerRow& row) const;
    void showProgress(const std::string& text);
    bool going() const { return m_state == RunnerState::Running; }

    // capture_pass.cpp: the passes
    bool startPass();
    void multiLoop(int part);
    void handOutWave(int part);
    // The smart checkpoint; true when the pass went on single-threaded (and has ended).
    bool checkpoint(int part);
    // Failures of this pass whose capture got no answer at all.
    std::size_t threadTroubleCount() const;
    void waitForSlot();
    void singleLoop(int part);
    bool checkpointDue() const;
    bool willSubmit(std::size_t row, int part) const;
    PassEnd endOfPass(int part);
    PassEnd writeOutput();
    PassEnd giveUp(const std::vector<std::int64_t>& vanished);
    // Complete rows whose file is gone become incomplete (rows and database); their ids.
    std::vector<std::int64_t> uncompleteVanishedChapters();

    // capture_keep.cpp: the refusals remembered in task.db, and keeping the listed chapters
    void loadRefusals();
    // Stores what the checks refused and kept: when `force`, or once enough waits.
    void saveRefusals(bool force);

    // capture_work.cpp: handing out, reports, successes, waiting, the output check
    void submit(std::size_t row);
    CaptureReport runJob(const CaptureJob& job);
    // Waits for `wanted` reports (fewer when a worker runs out of work, or the pump interval), drains
    // every report.
    void waitReports(std::size_t wanted = 1);
    void drainReports();
    // Captures handed out at most while the chapter at `row` heads the queue: the threads, and as
    // many more waiting in the queue while nothing holds the pace back, so that a worker finds its
    // next chapter without waiting for the runner.
    int handOutLimit(std::size_t row) const;
    // Reports the runner waits for at once while the queue runs ahead.
    std::size_t reportBatch() const;
    // The chapters waiting in the workers' queue (only those queued ahead when `aheadOnly`) go back
    // among the first pending ones.
    void reclaimQueued(bool aheadOnly = false);
    void applySuccess(std::int64_t id, const std::string& text, Show show);
    void applyWaitingSuccesses();
    void waitAllWorkers();
    void sleepPumping(int ms);
    // Waits on the clock, keeping reports drained and the pump going; stops early when paused.
    void paceSleep(PaceClock::duration duration);
    // Holds the queue while a site asks to wait and until the host's next start; false when stopped.
    bool waitForPace(std::size_t row);
    bool hostHasRoom(std::size_t row) const;
    bool outputAllowed();
    // The status line after a pass that left chapters out.
    std::string failureText() const;
    // "N个已下载的章节未能记入task.db（reason）"
    std::string unrecordedText() const;

    RunnerConfig m_config;
    RunnerHooks m_hooks;

    TaskRow m_task;
    std::vector<RunnerRow> m_rows;
    std::unordered_map<std::int64_t, std::size_t> m_index;
    std::array<std::string, 14> m_rules{};
    FetchContext m_fetch;  // read by the workers, set only while none runs (load)

    RunnerState m_state = RunnerState::Idle;
    PassKind m_pass = PassKind::None;  // the pass on the stack
    std::deque<std::int64_t> m_pending;
    std::vector<std::int64_t> m_failures;
    std::deque<std::int64_t> m_successes;
    // Size and hash of the files of successes, as reported.
    std::unordered_map<std::int64_t, std::pair<std::uintmax_t, std::optional<std::uint64_t>>> m_written;
    CompletionMarks m_marks;
    std::int64_t m_completeCount = 0;
    std::size_t m_passSize = 0;
    int m_counter = 0;
    int m_passCounter = 0;
    std::string m_tailSave, m_tailCode;
    // Facts of this window's life, each set by its own event.
    bool m_checkpoint = false;             // the smart checkpoint was taken
    bool m_resetDone = false;              // the task was reset
    bool m_retryLabels = false;            // a pass ended with failures since the last reset
    bool m_outputLocked = false;           // a fresh start fixed the output settings and the request tail
    std::optional<bool> m_resetAfterPass;  // a reset asked for during a pass; true deletes the files
    int m_inFlight = 0, m_passesRun = 0;   // in flight: handed out, queued or running
    std::string m_outputError;
    std::unordered_map<std::int64_t, long> m_lastStatus;  // each chapter's last answer when it failed
    std::string m_gaveUp;

    PoliteOptions m_polite;
    CapturePace m_pace;
    std::optional<PaceTicket> m_ticket;  // of the capture the pace just let start
    CaptureRefusals m_refusals;

    // Last: the workers stop before anything they use goes.
    CaptureWorkers m_workers;
};

}  // namespace tomewick

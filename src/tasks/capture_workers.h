#pragma once

// The worker threads of the capture runner: jobs go in, reports come out, one lock guards both.
// Nobody is woken for nothing: a job wakes a worker only when one waits, and reports wake the runner
// in the batch it asked for.
// Workers never touch the runner's rows or the databases; they run the work they are handed.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/chapter_capture.h"
#include "tasks/chapter_checks.h"
#include "tasks/site_pace.h"

namespace tomewick {

struct CaptureJob {
    std::int64_t id = 0;
    std::string url;
    CaptureRequest request;
    std::int64_t index = 0;            // row, as the checks count chapters
    std::string host;                  // the pace's key; empty when polite capture is off
    std::optional<PaceTicket> ticket;  // the pace's count of its start
    bool ahead = false;                // queued beyond the threads: it starts only if the pace still lets it
};

struct CaptureReport {
    std::int64_t id = 0;
    bool ok = false;
    ChapterVerdict verdict;
    bool kept = false;              // refused by the checks, saved anyway
    std::uint64_t fingerprint = 0;  // of a text the checks refused
    bool textStored = false;        // the refused text waits to be stored, so it may be kept
    // The chapter whose refused text this one's made shared (another chapter's); -1 when none.
    std::int64_t sharedWith = -1;
    std::optional<std::uintmax_t> fileBytes;  // as the capture reported it
    std::optional<std::uint64_t> fileHash;
    long status = 0;      // the site's answer
    bool notRun = false;  // queued ahead, held back by the pace before it started: pending again
};

class CaptureWorkers {
public:
    using Work = std::function<CaptureReport(const CaptureJob& job)>;

    explicit CaptureWorkers(Work work);
    ~CaptureWorkers();  // stops and joins every worker; jobs not taken are dropped
    CaptureWorkers(const CaptureWorkers&) = delete;
    CaptureWorkers& operator=(const CaptureWorkers&) = delete;

    // Starts workers until `threads` run.
    void ensure(int threads);
    void push(CaptureJob job);
    // The jobs no worker took yet (only those queued ahead when `aheadOnly`), oldest first; they are
    // not run.
    std::deque<CaptureJob> takeBack(bool aheadOnly);
    // Jobs no worker took yet.
    std::size_t queued();
    // Every report waiting, oldest first.
    std::deque<CaptureReport> take();
    // Returns once `reports` reports wait, one waits and a worker has nothing to do, or `max` has
    // passed.
    void waitForReport(std::chrono::milliseconds max, std::size_t reports = 1);
    // Returns at `until` or a little earlier when a report arrives.
    void waitUntil(std::chrono::steady_clock::time_point until);
    // The most jobs that ran at once.
    int maxRunning() const { return m_maxRunning.load(); }
    // Returns once the workers took every job pushed.
    void waitJobsTaken();

private:
    void loop();
    bool reportsDue() const;  // with the lock held

    Work m_work;
    std::mutex m_mutex;
    std::condition_variable m_jobReady, m_reportReady, m_jobTaken;
    std::deque<CaptureJob> m_jobs;
    std::deque<CaptureReport> m_reports;
    bool m_stop = false;
    int m_running = 0;
    std::atomic<int> m_maxRunning{0};
    int m_idle = 0;            // workers waiting for a job
    bool m_waiting = false;    // the runner waits for reports…
    std::size_t m_wanted = 1;  // …this many
    std::vector<std::thread> m_threads;
};

}  // namespace tomewick

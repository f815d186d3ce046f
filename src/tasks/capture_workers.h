#pragma once

// The worker threads of the capture runner: jobs go in, reports come out, one lock guards both.
// Workers never touch the runner's rows or the databases; they run the work they are handed.

#include <chrono>
#include <condition_variable>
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
    long status = 0;  // the site's answer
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
    // Every report waiting, oldest first.
    std::deque<CaptureReport> take();
    // Returns once a report waits or `max` has passed.
    void waitForReport(std::chrono::milliseconds max);
    // Returns at `until` or a little earlier when a report arrives.
    void waitUntil(std::chrono::steady_clock::time_point until);
    // Returns once the workers took every job pushed.
    void waitJobsTaken();

private:
    void loop();

    Work m_work;
    std::mutex m_mutex;
    std::condition_variable m_jobReady, m_reportReady, m_jobTaken;
    std::deque<CaptureJob> m_jobs;
    std::deque<CaptureReport> m_reports;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

}  // namespace tomewick

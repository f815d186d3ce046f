#include "tasks/capture_workers.h"

#include <algorithm>
#include <utility>

namespace tomewick {

CaptureWorkers::CaptureWorkers(Work work) : m_work(std::move(work)) {}

CaptureWorkers::~CaptureWorkers() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
    }
    m_jobReady.notify_all();
    m_jobTaken.notify_all();
    for (auto& t : m_threads) {
        t.join();
    }
}

void CaptureWorkers::ensure(int threads) {
    while (static_cast<int>(m_threads.size()) < threads) {
        m_threads.emplace_back([this] { loop(); });
    }
}

void CaptureWorkers::push(CaptureJob job) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        wake = m_idle > 0;
    }
    // A worker busy with a capture takes the job when it is done: no wake-up for it.
    if (wake) {
        m_jobReady.notify_one();
    }
}

std::deque<CaptureJob> CaptureWorkers::takeBack(bool aheadOnly) {
    std::deque<CaptureJob> jobs;
    {
        std::lock_guard lock(m_mutex);
        if (aheadOnly) {
            std::deque<CaptureJob> kept;
            for (auto& job : m_jobs) {
                (job.ahead ? jobs : kept).push_back(std::move(job));
            }
            m_jobs.swap(kept);
        } else {
            jobs.swap(m_jobs);
        }
    }
    m_jobTaken.notify_all();
    return jobs;
}

std::size_t CaptureWorkers::queued() {
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

std::deque<CaptureReport> CaptureWorkers::take() {
    std::deque<CaptureReport> reports;
    std::lock_guard lock(m_mutex);
    reports.swap(m_reports);
    return reports;
}

void CaptureWorkers::waitForReport(std::chrono::milliseconds max, std::size_t reports) {
    std::unique_lock lock(m_mutex);
    m_wanted = std::max<std::size_t>(reports, 1);
    m_waiting = true;
    m_reportReady.wait_for(lock, max, [&] { return reportsDue(); });
    m_waiting = false;
}

void CaptureWorkers::waitUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(m_mutex);
    m_wanted = 1;
    m_waiting = true;
    m_reportReady.wait_until(lock, until);
    m_waiting = false;
}

void CaptureWorkers::waitJobsTaken() {
    std::unique_lock lock(m_mutex);
    m_jobTaken.wait(lock, [&] { return m_jobs.empty() || m_stop; });
}

bool CaptureWorkers::reportsDue() const {
    // A worker with nothing to do wakes the runner whatever it waits for: it has room to hand out.
    return m_reports.size() >= m_wanted || (!m_reports.empty() && m_idle > 0);
}

void CaptureWorkers::loop() {
    while (true) {
        CaptureJob job;
        bool emptied = false;
        {
            std::unique_lock lock(m_mutex);
            if (m_jobs.empty() && !m_stop) {
                ++m_idle;
                if (m_waiting && reportsDue()) {
                    m_reportReady.notify_one();
                }
                m_jobReady.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
                --m_idle;
            }
            if (m_stop) {
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            emptied = m_jobs.empty();
            ++m_running;
            if (m_running > m_maxRunning.load(std::memory_order_relaxed)) {
                m_maxRunning.store(m_running, std::memory_order_relaxed);
            }
        }
        if (emptied) {
            m_jobTaken.notify_all();
        }
        CaptureReport report = m_work(job);
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            m_reports.push_back(std::move(report));
            --m_running;
            // The runner is woken for a batch, not for each report (or by the worker that runs out).
            wake = m_waiting && m_reports.size() >= m_wanted;
        }
        if (wake) {
            m_reportReady.notify_one();
        }
    }
}

}  // namespace tomewick

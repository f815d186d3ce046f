#include "tasks/capture_workers.h"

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
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_jobReady.notify_one();
}

std::deque<CaptureReport> CaptureWorkers::take() {
    std::deque<CaptureReport> reports;
    std::lock_guard lock(m_mutex);
    reports.swap(m_reports);
    return reports;
}

void CaptureWorkers::waitForReport(std::chrono::milliseconds max) {
    std::unique_lock lock(m_mutex);
    m_reportReady.wait_for(lock, max, [&] { return !m_reports.empty(); });
}

void CaptureWorkers::waitUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(m_mutex);
    m_reportReady.wait_until(lock, until);
}

void CaptureWorkers::waitJobsTaken() {
    std::unique_lock lock(m_mutex);
    m_jobTaken.wait(lock, [&] { return m_jobs.empty() || m_stop; });
}

void CaptureWorkers::loop() {
    while (true) {
        CaptureJob job;
        {
            std::unique_lock lock(m_mutex);
            m_jobReady.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
            if (m_stop) {
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        m_jobTaken.notify_all();
        CaptureReport report = m_work(job);
        {
            std::lock_guard lock(m_mutex);
            m_reports.push_back(std::move(report));
        }
        m_reportReady.notify_one();
    }
}

}  // namespace tomewick

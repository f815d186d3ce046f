// The capture runner's traffic with its workers: handing a chapter out, running it on a worker,
// taking the reports back, applying successes, and waiting (for reports, for a slot, for the pace).

#include <algorithm>
#include <exception>
#include <system_error>

#include "engine/log.h"
#include "tasks/capture_runner.h"

namespace tomewick {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

void CaptureRunner::submit(std::size_t row) {
    m_workers.ensure(m_config.threads);
    const RunnerRow& r = m_rows[row];
    CaptureJob job;
    job.id = r.id;
    job.url = r.url;
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        job.request[i] = m_rules[i];
    }
    job.request[14] = m_tailSave;
    job.request[15] = m_tailCode;
    job.request[16] = r.filename;
    job.index = static_cast<std::int64_t>(row);
    if (m_polite.enabled) {
        job.ahead = m_inFlight >= m_config.threads;
        job.host = m_pace.host(row);
        job.ticket = m_ticket;
        m_ticket.reset();
        m_pace.submitted(row);
    }
    m_workers.push(std::move(job));
    ++m_inFlight;
}

int CaptureRunner::handOutLimit(std::size_t row) const {
    // Not before the smart checkpoint, which judges the first captures by their answers, nor before the
    // checks have the median that judges the next chapters by the first.
    const bool ahead = (m_config.mode == CAPTURE_MULTI || m_checkpoint) &&
                       (!m_polite.enabled || (m_refusals.medianTrusted() && m_pace.unhindered(row)));
    // Few at few threads: a pause in the window stops within a few chapters however fast they come.
    return ahead ? m_config.threads + std::max(m_config.threads, 8) : m_config.threads;
}

std::size_t CaptureRunner::reportBatch() const {
    // Most of what runs ahead, leaving the workers enough to go on with while the runner hands out more.
    const int ahead = std::max(m_config.threads, 8);
    return static_cast<std::size_t>(std::max(ahead / 2, std::min(ahead - 2, 6)));
}

void CaptureRunner::reclaimQueued(bool aheadOnly) {
    std::deque<CaptureJob> jobs = m_workers.takeBack(aheadOnly);
    // After the head: the chapter being handed out may have been read from there already.
    const auto at = m_pending.empty() ? 0 : 1;
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) {
        m_pending.insert(m_pending.begin() + at, it->id);
        --m_inFlight;
        --m_counter;
        if (m_polite.enabled) {
            m_pace.answered(static_cast<std::size_t>(it->index));
        }
    }
}

// On a worker thread: reads only the config, the checks and the pace, which are thread safe.
CaptureReport CaptureRunner::runJob(const CaptureJob& job) {
    CaptureReport report;
    report.id = job.id;
    // The site slowed the pace down after this capture was queued: it waits for the runner again.
    if (job.ahead && !m_pace.unhindered(static_cast<std::size_t>(job.index))) {
        report.notRun = true;
        return report;
    }
    ChapterGate gate;
    if (m_polite.enabled) {
        gate = m_refusals.gate(job, report);
    }
    CaptureAnswer answer;
    FetchContextScope scope(&m_fetch);
    try {
        report.ok =
            m_config.capture(job.url, job.request, m_config.timeout, m_config.tries, gate, answer).ok();
        report.fileBytes = answer.fileBytes;
        report.fileHash = answer.fileHash;
        report.status = answer.status;
    } catch (const std::exception& e) {
        logLine(std::string("capture: ") + e.what());
    } catch (...) {
        logLine("capture: unknown error");
    }
    if (m_polite.enabled) {
        PaceAnswer pace = paceAnswerOfStatus(static_cast<int>(answer.status));
        if (report.verdict.rejection == ChapterRejection::BlockPage && !report.kept) {
            pace = PaceAnswer::BlockPage;
        } else if (pace != PaceAnswer::Wait) {
            pace = report.ok || !report.verdict.accepted() ? PaceAnswer::Good : PaceAnswer::Failed;
        }
        m_pace.record(job.host, pace, answer.retryAfter, job.ticket);
    }
    return report;
}

void CaptureRunner::drainReports() {
    bool hindered = false;
    for (const auto& r : m_workers.take()) {
        --m_inFlight;
        const std::size_t row = rowOf(r.id);
        if (r.notRun) {
            m_pending.insert(m_pending.empty() ? m_pending.begin() : m_pending.begin() + 1, r.id);
            --m_counter;
            m_pace.answered(row);
            continue;
        }
        if (m_polite.enabled) {
            m_pace.answered(row);
            m_refusals.note(r, row < m_rows.size() && m_rows[row].complete);
            hindered = hindered || !m_pace.unhindered(row);
        }
        if (r.ok) {
            m_successes.push_back(r.id);
            if (r.fileBytes) {
                m_written[r.id] = {*r.fileBytes, r.fileHash};
            }
        } else {
            m_failures.push_back(r.id);
        }
        m_lastStatus[r.id] = r.ok ? 0 : r.status;
    }
    if (m_polite.enabled) {
        // The site held the pace back: what waits in the queue starts at the new pace, not the old.
        if (hindered) {
            reclaimQueued(true);
        }
        saveRefusals(false);
    }
}

void CaptureRunner::waitReports(std::size_t wanted) {
    // The database is written while the workers are busy, whatever keeps the queue waiting.
    m_marks.flush(m_tailSave, false);
    m_workers.waitForReport(std::chrono::milliseconds(m_config.pumpIntervalMs), wanted);
    drainReports();
    applyWaitingSuccesses();
    m_hooks.pump();
}

void CaptureRunner::waitAllWorkers() {
    while (m_inFlight > 0) {
        waitReports(static_cast<std::size_t>(m_inFlight));
    }
    drainReports();
}

void CaptureRunner::sleepPumping(int ms) {
    const auto until = SteadyClock::now() + std::chrono::milliseconds(ms);
    while (going() && SteadyClock::now() < until) {
        m_marks.flush(m_tailSave, false);
        m_workers.waitUntil(
            std::min(until, SteadyClock::now() + std::chrono::milliseconds(m_config.pumpIntervalMs)));
        m_hooks.pump();
    }
}

void CaptureRunner::applySuccess(std::int64_t id, const std::string& text, Show show) {
    const bool progress = show == Show::Progress && !closing();
    if (progress) {
        showProgress(text);
    }
    const std::size_t row = rowOf(id);
    if (row >= m_rows.size()) {
        return;
    }
    RunnerRow& r = m_rows[row];
    // Complete only when the capture said so and its file is there: written by the capture, which gave
    // its size, or found on disk.
    std::uintmax_t size = 0;
    std::optional<std::uint64_t> hash;
    if (auto it = m_written.find(id); it != m_written.end()) {
        size = it->second.first;
        hash = it->second.second;
        m_written.erase(it);
    } else {
        std::error_code ec;
        size = fs::file_size(fs::path(m_tailSave) / r.filename, ec);
        if (ec) {
            return;
        }
    }
    r.size = std::to_string(size);
    r.complete = true;
    m_marks.add(id, static_cast<std::int64_t>(size), hash);
    m_hooks.rowChanged(row, show == Show::Progress && !closing());
}

void CaptureRunner::applyWaitingSuccesses() {
    while (!m_successes.empty()) {
        const std::int64_t id = m_successes.front();
        m_successes.pop_front();
        const std::size_t row = rowOf(id);
        applySuccess(id, row < m_rows.size() ? m_rows[row].title : std::string(), Show::Progress);
    }
}

// ---- the pace ------------------------------------------------------------------------------

void CaptureRunner::paceSleep(PaceClock::duration duration) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration);
    // Spacing counts from the start of the captures handed out: the workers take them first.
    m_workers.waitJobsTaken();
    // Chapters written before the site asked to wait are marked while it waits.
    m_marks.flush(m_tailSave, false);
    if (m_config.clock.sleep) {
        m_config.clock.sleep(ms);
        m_hooks.pump();
    } else {
        const auto until = SteadyClock::now() + ms;
        while (going() && SteadyClock::now() < until) {
            drainReports();
            applyWaitingSuccesses();
            m_marks.flush(m_tailSave, false);
            m_workers.waitUntil(
                std::min(until, SteadyClock::now() + std::chrono::milliseconds(m_config.pumpIntervalMs)));
            m_hooks.pump();
        }
    }
    drainReports();
    applyWaitingSuccesses();
}

bool CaptureRunner::waitForPace(std::size_t row) {
    if (!m_polite.enabled || row >= m_rows.size()) {
        return going();
    }
    while (going()) {
        const CapturePace::Step step = m_pace.step(row);
        if (step.event) {
            m_hooks.paused(*step.event);
        }
        if (step.go) {
            m_ticket = step.ticket;
            return true;
        }
        // Held back: nothing queued ahead may start before the pace lets it.
        reclaimQueued(true);
        if (!step.giveUp.empty()) {
            m_gaveUp = step.giveUp;
            m_state = RunnerState::GaveUp;
            break;
        }
        paceSleep(step.wait);
    }
    if (auto event = m_pace.stopped(row)) {
        m_hooks.paused(*event);
    }
    return false;
}

bool CaptureRunner::hostHasRoom(std::size_t row) const {
    return !m_polite.enabled || m_pace.hasRoom(row) || handOutLimit(row) > m_config.threads;
}

bool CaptureRunner::outputAllowed() {
    if (!m_polite.enabled) {
        return true;
    }
    const IntegrityReport report = integrityReport();
    const std::size_t broken = report.toRecapture().size();
    if (broken == 0) {
        return true;
    }
    if (m_hooks.confirmOutput(report)) {
        return true;
    }
    m_outputError = "完整性检查未通过：" + std::to_string(broken) + "个章节需要重新捕获，未生成输出文件";
    // Kept suspects are not complete any more: a later run captures them again instead of writing
    // the book over them unasked.
    std::vector<std::int64_t> ids;
    for (auto index : report.toRecapture()) {
        const auto row = static_cast<std::size_t>(index);
        if (row >= m_rows.size() || !m_rows[row].complete) {
            continue;
        }
        m_rows[row].complete = false;
        m_completeCount = std::max<std::int64_t>(m_completeCount - 1, 0);
        ids.push_back(m_rows[row].id);
        m_pending.push_back(m_rows[row].id);
        m_hooks.rowChanged(row, false);
    }
    for (auto id : ids) {
        m_marks.unmark(id);
    }
    m_marks.flush(m_tailSave, true);
    return false;
}

}  // namespace tomewick

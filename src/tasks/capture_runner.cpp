#include "tasks/capture_runner.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <system_error>
#include <unordered_set>

#include "engine/constants.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/url.h"
#include "storage/rule_set.h"
#include "storage/settings.h"
#include "storage/site_pace_store.h"

namespace tomewick {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kMarkBatch = 32;
constexpr std::string_view kPausedText = "任务已暂停，可以重新进行@2多线程@2或@2单线程@2继续下载！";
// Each batch costs a sync and a transaction; a killed run fetches again at most this much of its work.
constexpr auto kMarkInterval = std::chrono::milliseconds(1000);

std::string percentText(double fraction, const std::string& text) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", fraction * 100.0);
    return std::string("@1") + buf + "%@1 " + text;
}

std::string replaceBraces(std::string_view pattern, const std::vector<std::string>& values) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "{}") == 0 && next < values.size()) {
            out += values[next++];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// The host of an address without its port: what is learned about a site is kept per domain.
std::string domainOf(const std::string& url) {
    std::string host = getDomainFromeUrl(url, 0);
    if (const auto colon = host.rfind(':');
        colon != std::string::npos && host.find(']', colon) == std::string::npos) {
        host.erase(colon);
    }
    return host;
}

// Appends the ids of `more` that `list` does not hold yet.
template <typename List>
void appendMissing(List& list, const std::vector<std::int64_t>& more) {
    if (more.empty()) {
        return;
    }
    std::unordered_set<std::int64_t> held(list.begin(), list.end());
    for (auto id : more) {
        if (held.insert(id).second) {
            list.push_back(id);
        }
    }
}

}  // namespace

CaptureRunner::CaptureRunner(RunnerConfig config, RunnerHooks hooks)
    : m_config(std::move(config)), m_hooks(std::move(hooks)) {
    m_config.threads = std::clamp(m_config.threads, 1, 64);
    if (!m_config.capture) {
        m_config.capture = captureChapterForBatch;
    }
}

CaptureRunner::~CaptureRunner() {
    {
        std::lock_guard lock(m_mutex);
        m_stopWorkers = true;
        m_jobs.clear();
    }
    m_jobReady.notify_all();
    for (auto& t : m_workers) {
        t.join();
    }
}

Status CaptureRunner::load() {
    auto task = loadTask(m_config.folder, m_config.taskId);
    if (!task) {
        return Status::failure(task.error());
    }
    m_task = *task;
    auto chapters = loadChapters(m_config.folder, m_config.taskId);
    if (!chapters) {
        return Status::failure(chapters.error());
    }
    auto rules = readCaptureRules(m_config.folder, m_config.taskId);
    if (!rules) {
        return Status::failure(rules.error());
    }
    m_rules = *rules;
    // "同目录页" names no encoding: the chapter pages share the table of contents' encoding.
    if (m_rules[4] == STR_CODE_SAME_AS_TOC || m_rules[4].empty()) {
        const std::string code = readTocCode(m_config.folder, m_config.taskId).valueOr("");
        m_rules[4] = code.empty() || code == STR_CODE_SAME_AS_TOC ? std::string(STR_CODE_DETECT) : code;
    }
    const std::int64_t n = static_cast<std::int64_t>(chapters->size());
    bool anyComplete = false;
    for (const auto& c : *chapters) {
        anyComplete = anyComplete || c.complete == 1;
    }
    m_rows.clear();
    m_rows.reserve(chapters->size());
    m_index.clear();
    m_index.reserve(chapters->size());
    m_pending.clear();
    m_completeCount = 0;
    const fs::path save(m_task.save);
    for (std::int64_t i = 0; i < n; ++i) {
        const auto& c = (*chapters)[static_cast<std::size_t>(i)];
        RunnerRow row;
        row.id = c.id;
        row.title = c.name;
        row.url = c.url;
        row.filename = getChapterFilename(i + 1, n, c.name);
        row.complete = c.complete == 1;
        if (anyComplete) {
            std::error_code ec;
            auto size = fs::file_size(save / row.filename, ec);
            if (!ec) {
                row.size = std::to_string(size);
            }
        }
        if (row.complete) {
            ++m_completeCount;
        } else {
            m_pending.push_back(c.id);
        }
        m_index.emplace(c.id, m_rows.size());
        m_rows.push_back(std::move(row));
    }
    m_passSize = m_rows.size();
    m_tailSave = m_task.save;
    m_tailCode = m_task.code;
    m_hosts.clear();
    m_hosts.reserve(m_rows.size());
    for (const auto& r : m_rows) {
        m_hosts.push_back(domainOf(r.url));
    }
    setUpPolite();
    return success();
}

// ---- polite capture ------------------------------------------------------------------------

void CaptureRunner::setUpPolite() {
    if (m_config.polite) {
        m_polite = *m_config.polite;
    } else {
        const Settings settings = loadSettings(m_config.folder);
        m_polite.enabled = settings.PoliteCapture != 0;
        m_polite.signatures = signatureLines(settings.BlockSignatures);
    }
    m_pace.reset();
    m_checks.reset();
    if (!m_polite.enabled) {
        return;
    }
    PaceLimits limits;
    limits.startAtOnce = m_config.threads;
    limits.maxAtOnce = m_config.threads;
    const RunnerClock& clock = m_config.clock;
    m_pace =
        std::make_unique<SitePace>(limits, clock.now ? clock.now : PaceNow(PaceClock::now), clock.jitter);
    std::vector<std::string> signatures = DEFAULT_BLOCK_SIGNATURES;
    signatures.insert(signatures.end(), m_polite.signatures.begin(), m_polite.signatures.end());
    std::vector<std::string> seen;
    for (const std::string& host : m_hosts) {
        if (host.empty() || std::find(seen.begin(), seen.end(), host) != seen.end()) {
            continue;
        }
        seen.push_back(host);
        auto record = loadSitePace(m_config.folder, host);
        if (!record) {
            logLine("loadSitePace: " + record.error());
            continue;
        }
        if (!*record) {
            continue;
        }
        const SitePaceRecord& r = **record;
        m_pace->learn(host, {r.threads, std::chrono::milliseconds(0), std::chrono::milliseconds(r.delayMs)});
        signatures.insert(signatures.end(), r.signatures.begin(), r.signatures.end());
    }
    m_checks = std::make_unique<ChapterChecks>(std::move(signatures));
    seedChecksFromBook();
}

void CaptureRunner::seedChecksFromBook() {
    // A resumed or updated book: its latest complete chapters give the median at once and are what a
    // new chapter must not copy. Only the latest few, so opening a long book stays quick.
    constexpr std::size_t kSeedChapters = 200;
    std::size_t seeded = 0;
    for (std::size_t i = m_rows.size(); i-- > 0 && seeded < kSeedChapters;) {
        if (!m_rows[i].complete) {
            continue;
        }
        auto text = getTextfileContent(fs::path(m_tailSave) / m_rows[i].filename, m_tailCode);
        if (!text) {
            continue;
        }
        m_checks->keep(static_cast<std::int64_t>(i), *text);
        ++seeded;
    }
}

void CaptureRunner::saveLearnedPace() {
    if (!m_pace) {
        return;
    }
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < m_hosts.size(); ++i) {
        const std::string& host = m_hosts[i];
        if (host.empty() || std::find(seen.begin(), seen.end(), host) != seen.end()) {
            continue;
        }
        seen.push_back(host);
        if (!m_hostInFlight.count(host)) {
            continue;  // nothing was asked of it in this runner's life
        }
        SitePaceRecord record;
        if (auto stored = loadSitePace(m_config.folder, host); stored && *stored) {
            record = **stored;
        }
        const LearnedPace learned = m_pace->learned(host);
        record.domain = host;
        record.threads = learned.atOnce;
        record.delayMs = learned.spacing.count();
        record.updated = localTimeText();
        if (auto s = saveSitePace(m_config.folder, record); !s) {
            logLine("saveSitePace: " + s.error());
        }
    }
}

PaceTime CaptureRunner::paceNow() const {
    return m_config.clock.now ? m_config.clock.now() : PaceClock::now();
}

void CaptureRunner::paceSleep(PaceClock::duration duration) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration);
    {
        // Spacing counts from the start of the captures handed out: the workers take them first.
        std::unique_lock lock(m_mutex);
        m_jobTaken.wait(lock, [&] { return m_jobs.empty() || m_stopWorkers; });
    }
    if (m_config.clock.sleep) {
        m_config.clock.sleep(ms);
        if (m_hooks.pump) {
            m_hooks.pump();
        }
    } else {
        const auto until = Clock::now() + ms;
        while (m_go && Clock::now() < until) {
            {
                std::unique_lock lock(m_mutex);
                m_reportReady.wait_until(
                    lock, std::min(until, Clock::now() + std::chrono::milliseconds(m_config.pumpIntervalMs)));
            }
            if (m_hooks.pump) {
                m_hooks.pump();
            }
        }
    }
    drainReports();
    applyWaitingSuccesses();
}

void CaptureRunner::notePaused(std::size_t row, long long secondsLeft) {
    if (secondsLeft == m_pauseShown) {
        return;
    }
    m_pauseShown = secondsLeft;
    if (m_hooks.paused) {
        m_hooks.paused(PauseEvent{row < m_hosts.size() ? m_hosts[row] : std::string(), secondsLeft,
                                  pauseStatusText(secondsLeft)});
    }
}

bool CaptureRunner::waitForPace(std::size_t row) {
    if (!m_pace || row >= m_hosts.size()) {
        return m_go;
    }
    const std::string& host = m_hosts[row];
    while (m_go) {
        const PaceTime now = paceNow();
        if (auto until = m_pace->pausedUntil(); until && *until > now) {
            const auto left = *until - now;
            notePaused(row, std::chrono::ceil<std::chrono::seconds>(left).count());
            // Wakes at each whole second left so the countdown moves one by one.
            const auto toNextSecond = left - std::chrono::floor<std::chrono::seconds>(left);
            paceSleep(toNextSecond > PaceClock::duration::zero() ? toNextSecond : std::chrono::seconds(1));
            continue;
        }
        notePaused(row, 0);
        const PaceTime next = m_pace->nextStart(host);
        if (next > now) {
            paceSleep(next - now);
            continue;
        }
        m_pace->started(host);
        return true;
    }
    notePaused(row, 0);
    return false;
}

bool CaptureRunner::hostHasRoom(std::size_t row) const {
    if (!m_pace || row >= m_hosts.size()) {
        return true;
    }
    auto it = m_hostInFlight.find(m_hosts[row]);
    return it == m_hostInFlight.end() || it->second < m_pace->atOnce(m_hosts[row]);
}

bool CaptureRunner::willSubmit(std::size_t row, int part) const {
    return row < m_rows.size() && !(m_rows[row].complete && part == 0);
}

int CaptureRunner::rejectedCount(ChapterRejection kind) const {
    if (kind == ChapterRejection::None) {
        int all = 0;
        for (int n : m_rejected) {
            all += n;
        }
        return all;
    }
    return m_rejected[static_cast<std::size_t>(kind)];
}

IntegrityReport CaptureRunner::integrityReport() const {
    std::vector<ChapterOutcome> outcomes(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        outcomes[i].title = m_rows[i].title;
        outcomes[i].captured = m_rows[i].complete;
        if (auto it = m_notes.find(m_rows[i].id); it != m_notes.end()) {
            outcomes[i].verdict = it->second.verdict;
            outcomes[i].rejectedBefore = it->second.rejectedBefore;
        }
    }
    return buildIntegrityReport(outcomes);
}

bool CaptureRunner::outputAllowed() {
    if (!m_checks) {
        return true;
    }
    const IntegrityReport report = integrityReport();
    const std::size_t broken = report.toRecapture().size();
    if (broken == 0) {
        return true;
    }
    if (m_hooks.confirmOutput && m_hooks.confirmOutput(report)) {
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
        if (m_hooks.rowChanged) {
            m_hooks.rowChanged(row, false);
        }
    }
    if (!ids.empty()) {
        if (auto s = markChaptersComplete(m_config.folder, ids, 0); !s) {
            logLine("markChaptersComplete: " + s.error());
        }
    }
    return false;
}

std::vector<std::int64_t> CaptureRunner::pendingIds() const {
    return {m_pending.begin(), m_pending.end()};
}

std::size_t CaptureRunner::rowOf(std::int64_t id) const {
    auto it = m_index.find(id);
    return it == m_index.end() ? m_rows.size() : it->second;
}

bool CaptureRunner::fileExists(const RunnerRow& row) const {
    std::error_code ec;
    return fs::is_regular_file(fs::path(m_tailSave) / row.filename, ec);
}

double CaptureRunner::progressFraction() const {
    if (m_passSize == 0) {
        return 1.0;
    }
    const double p = static_cast<double>(m_completeCount + m_counter) / static_cast<double>(m_passSize);
    return std::clamp(p, 0.0, 1.0);
}

void CaptureRunner::showProgress(const std::string& text) {
    const double p = progressFraction();
    if (m_hooks.progress) {
        m_hooks.progress(p, text);
    }
    if (m_hooks.status) {
        m_hooks.status(percentText(p, text));
    }
    if (m_hooks.pump) {
        m_hooks.pump();
    }
}

// ---- workers -------------------------------------------------------------------------------

void CaptureRunner::ensureWorkers() {
    while (static_cast<int>(m_workers.size()) < m_config.threads) {
        m_workers.emplace_back([this] { workerLoop(); });
    }
}

void CaptureRunner::workerLoop() {
    while (true) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_jobReady.wait(lock, [&] { return m_stopWorkers || !m_jobs.empty(); });
            if (m_stopWorkers) {
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        m_jobTaken.notify_all();
        Report report;
        report.id = job.id;
        ChapterGate gate;
        if (m_checks) {
            gate = [&](std::string_view text) -> std::string {
                report.verdict = m_checks->check(job.index, text);
                if (report.verdict.accepted()) {
                    return {};
                }
                // A page that says it is a block page never is the chapter; a real chapter that is
                // short or equal to another is kept once it came back the same way.
                if (report.verdict.rejection == job.refusedBefore &&
                    report.verdict.rejection != ChapterRejection::BlockPage) {
                    m_checks->keep(job.index, text);
                    report.kept = true;
                    return {};
                }
                return report.verdict.reason;
            };
        }
        CaptureAnswer answer;
        try {
            report.ok =
                m_config.capture(job.url, job.request, m_config.timeout, m_config.tries, gate, answer).ok();
            report.fileBytes = answer.fileBytes;
        } catch (const std::exception& e) {
            logLine(std::string("capture: ") + e.what());
        } catch (...) {
            logLine("capture: unknown error");
        }
        if (m_pace) {
            PaceAnswer pace = paceAnswerOfStatus(static_cast<int>(answer.status));
            if (report.verdict.rejection == ChapterRejection::BlockPage) {
                pace = PaceAnswer::BlockPage;
            } else if (pace != PaceAnswer::Wait) {
                pace = report.ok || !report.verdict.accepted() ? PaceAnswer::Good : PaceAnswer::Failed;
            }
            m_pace->record(job.host, pace, answer.retryAfter);
        }
        {
            std::lock_guard lock(m_mutex);
            m_reports.push_back(std::move(report));
        }
        m_reportReady.notify_one();
    }
}

void CaptureRunner::submit(std::size_t row) {
    ensureWorkers();
    const RunnerRow& r = m_rows[row];
    Job job;
    job.id = r.id;
    job.url = r.url;
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        job.request[i] = m_rules[i];
    }
    job.request[14] = m_tailSave;
    job.request[15] = m_tailCode;
    job.request[16] = r.filename;
    job.index = static_cast<std::int64_t>(row);
    if (m_pace) {
        job.host = m_hosts[row];
        ++m_hostInFlight[job.host];
    }
    if (m_checks) {
        auto it = m_notes.find(r.id);
        if (it != m_notes.end()) {
            job.refusedBefore = it->second.lastRefusal;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    ++m_inFlight;
    m_maxInFlight = std::max(m_maxInFlight, m_inFlight);
    m_jobReady.notify_one();
}

void CaptureRunner::drainReports() {
    std::deque<Report> reports;
    {
        std::lock_guard lock(m_mutex);
        reports.swap(m_reports);
    }
    for (const auto& r : reports) {
        --m_inFlight;
        const std::size_t row = rowOf(r.id);
        if (m_pace && row < m_hosts.size()) {
            --m_hostInFlight[m_hosts[row]];
        }
        if (m_checks) {
            noteVerdict(r, row);
        }
        if (r.ok) {
            m_successes.push_back(r.id);
            if (r.fileBytes) {
                m_writtenBytes[r.id] = *r.fileBytes;
            }
        } else {
            m_failures.push_back(r.id);
        }
    }
}

void CaptureRunner::noteVerdict(const Report& r, std::size_t row) {
    ChapterNotes& notes = m_notes[r.id];
    if (r.verdict.accepted()) {
        // A good text, or one that never reached the checks (the fetch failed): the last word stays.
        if (r.ok) {
            notes.verdict = {};
        }
        return;
    }
    if (r.kept) {
        notes.verdict = r.verdict;
        return;
    }
    ++m_rejected[static_cast<std::size_t>(r.verdict.rejection)];
    notes.rejectedBefore.push_back(r.verdict.reason);
    notes.lastRefusal = r.verdict.rejection;
    // A complete row keeps its earlier file: a refused recapture does not make it broken.
    if (row >= m_rows.size() || !m_rows[row].complete) {
        notes.verdict = r.verdict;
    }
}

bool CaptureRunner::waitReports() {
    {
        std::unique_lock lock(m_mutex);
        m_reportReady.wait_for(lock, std::chrono::milliseconds(m_config.pumpIntervalMs),
                               [&] { return !m_reports.empty(); });
    }
    const int before = m_inFlight;
    drainReports();
    applyWaitingSuccesses();
    if (m_hooks.pump) {
        m_hooks.pump();
    }
    return m_inFlight != before;
}

void CaptureRunner::waitAllWorkers() {
    while (m_inFlight > 0) {
        flushMarks(false);
        waitReports();
    }
    drainReports();
}

void CaptureRunner::sleepPumping(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (m_go && Clock::now() < until) {
        std::unique_lock lock(m_mutex);
        m_reportReady.wait_for(lock, std::chrono::milliseconds(m_config.pumpIntervalMs));
        lock.unlock();
        if (m_hooks.pump) {
            m_hooks.pump();
        }
    }
}

// ---- successes ---------------------------------------------------------------------------

void CaptureRunner::applySuccess(std::int64_t id, const std::string& text, bool scroll) {
    if (!m_closing) {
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
    if (auto it = m_writtenBytes.find(id); it != m_writtenBytes.end()) {
        size = it->second;
        m_writtenBytes.erase(it);
    } else {
        std::error_code ec;
        size = fs::file_size(fs::path(m_tailSave) / r.filename, ec);
        if (ec) {
            return;
        }
    }
    r.size = std::to_string(size);
    r.complete = true;
    m_toMark.push_back(id);
    if (m_hooks.rowChanged) {
        m_hooks.rowChanged(row, scroll && !m_closing);
    }
}

void CaptureRunner::applyWaitingSuccesses() {
    while (!m_successes.empty()) {
        const std::int64_t id = m_successes.front();
        m_successes.pop_front();
        const std::size_t row = rowOf(id);
        applySuccess(id, row < m_rows.size() ? m_rows[row].title : std::string(), true);
    }
}

void CaptureRunner::flushMarks(bool force) {
    if (m_toMark.empty()) {
        return;
    }
    const auto now = Clock::now();
    if (!force && m_toMark.size() < kMarkBatch && now - m_lastFlush < kMarkInterval) {
        return;
    }
    // Each chapter file was synced by its worker, in parallel, but not its folder: the folder is synced
    // once for the batch before any of it is marked complete. Unsynced, nothing is marked; the next
    // flush tries again.
    if (auto s = syncWrittenFiles(m_tailSave); !s) {
        logLine("syncWrittenFiles: " + s.error());
        m_lastFlush = now;
        return;
    }
    if (auto s = markChaptersComplete(m_config.folder, m_toMark, 1); !s) {
        logLine("markChaptersComplete: " + s.error());
    }
    m_toMark.clear();
    m_lastFlush = now;
}

// ---- passes --------------------------------------------------------------------------------

bool CaptureRunner::startPass() {
    m_finished = false;
    OutputChoice choice =
        m_config.choice ? m_config.choice() : OutputChoice{m_task.save, m_task.saveModel, m_task.code};
    fs::path save(choice.save);
    // "…/book/" names the folder book: its parent is the folder above it, not book itself.
    while (!save.has_filename() && save.has_relative_path()) {
        save = save.parent_path();
    }
    std::error_code ec;
    if (choice.save.empty() || !fs::is_directory(save, ec)) {
        const fs::path parent = save.parent_path();
        if (choice.save.empty() || !createFolderOneLevel(save)) {
            if (m_hooks.status) {
                m_hooks.status(replaceBraces("@2保存路径@2不正确，请重新设定！@1{}@1", {parent.string()}));
            }
            return false;
        }
    }
    const bool fresh = !m_paused || !m_hadFresh || m_resetSinceFresh;
    // A run killed while writing left temporary files in the folder; they go before anything is written.
    removeStaleTemporaryFiles(save);
    if (fresh) {
        m_counter = 0;
        m_task.save = choice.save;
        m_task.saveModel = choice.saveModel;
        m_task.code = choice.code;
        if (auto s = updateTaskOutput(m_config.folder, m_config.taskId, choice.save, choice.saveModel,
                                      choice.code);
            !s) {
            logLine("updateTaskOutput: " + s.error());
        }
        m_outputLocked = true;
        m_tailSave = choice.save;
        m_tailCode = choice.code;
        m_hadFresh = true;
        m_resetSinceFresh = false;
    }
    m_paused = false;
    m_running = true;
    m_go = true;
    if (m_hooks.stateChanged) {
        m_hooks.stateChanged();
    }
    return true;
}

bool CaptureRunner::checkpointDue() const {
    if (m_checkpoint || m_config.mode == CAPTURE_MULTI) {
        return false;
    }
    return (m_pending.size() <= 50 && m_counter > 15) || m_counter > 30;
}

void CaptureRunner::multiLoop(int part) {
    while (!m_pending.empty() && m_go) {
        while (m_inFlight < m_config.threads && !m_pending.empty() && m_go) {
            const std::int64_t id = m_pending.front();
            const std::size_t row = rowOf(id);
            if (willSubmit(row, part) && (!hostHasRoom(row) || !waitForPace(row))) {
                break;
            }
            ++m_counter;
            drainReports();
            if (!m_successes.empty()) {
                const std::int64_t done = m_successes.front();
                m_successes.pop_front();
                applySuccess(done, row < m_rows.size() ? m_rows[row].title : std::string(), true);
                if (!m_go) {
                    // Paused or closed while the progress let the user act: this chapter stays pending.
                    --m_counter;
                    break;
                }
            }
            m_pending.pop_front();
            if (!willSubmit(row, part)) {
                continue;
            }
            submit(row);
        }
        if (m_go && checkpointDue()) {
            m_checkpoint = true;
            drainReports();
            if (m_failures.size() >= 8) {
                bool doSwitch = true;
                if (m_config.mode == CAPTURE_MANUAL) {
                    doSwitch = m_hooks.askSwitchToSingle ? m_hooks.askSwitchToSingle() : false;
                }
                if (doSwitch) {
                    waitAllWorkers();
                    applyWaitingSuccesses();
                    if (m_config.mode != CAPTURE_MANUAL) {
                        sleepPumping(m_config.switchDelayMs);
                    }
                    if (!m_go) {
                        return;
                    }
                    if (m_hooks.passKind) {
                        m_hooks.passKind(PassKind::Single);
                    }
                    singleLoop(part);
                    return;
                }
            }
        }
        auto headWaits = [&] { return !m_pending.empty() && m_go && !hostHasRoom(rowOf(m_pending.front())); };
        if (m_inFlight >= m_config.threads || (m_inFlight > 0 && headWaits())) {
            // The database is written while every worker is busy, never while a slot waits for work.
            flushMarks(false);
            while (m_inFlight >= m_config.threads || (m_inFlight > 0 && headWaits())) {
                waitReports();
            }
        }
    }
    waitAllWorkers();
}

bool CaptureRunner::singleLoop(int part) {
    while (!m_pending.empty() && m_go) {
        const std::int64_t id = m_pending.front();
        const std::size_t row = rowOf(id);
        if (willSubmit(row, part) && !waitForPace(row)) {
            break;
        }
        ++m_counter;
        m_pending.pop_front();
        if (!willSubmit(row, part)) {
            continue;
        }
        submit(row);
        flushMarks(false);
        while (m_inFlight > 0) {
            waitReports();
        }
        drainReports();
        applyWaitingSuccesses();
    }
    return true;
}

void CaptureRunner::runPass(PassKind kind, int part) {
    if (!startPass()) {
        return;
    }
    m_inPass = true;
    ++m_passesRun;
    if (m_hooks.passKind) {
        m_hooks.passKind(kind);
    }
    if (kind == PassKind::Multi) {
        multiLoop(part);
    } else {
        singleLoop(part);
    }
    endOfPass(part);
    m_inPass = false;
    if (m_hooks.passKind) {
        m_hooks.passKind(PassKind::None);
    }
    if (m_resetPending) {
        m_resetPending = false;
        doReset(m_resetDelete);
    }
    if (m_hooks.stateChanged) {
        m_hooks.stateChanged();
    }
}

void CaptureRunner::endOfPass(int part) {
    waitAllWorkers();
    while (!m_successes.empty()) {
        const std::int64_t id = m_successes.front();
        m_successes.pop_front();
        const bool closing = m_closing;
        m_closing = true;  // no progress text, no scrolling: only the rows
        applySuccess(id, {}, false);
        m_closing = closing;
    }
    flushMarks(true);
    const std::int64_t capture = static_cast<std::int64_t>(m_passSize) -
                                 static_cast<std::int64_t>(m_pending.size()) -
                                 static_cast<std::int64_t>(m_failures.size());
    if (auto s = updateTaskCapture(m_config.folder, m_config.taskId, std::max<std::int64_t>(capture, 0));
        !s) {
        logLine("updateTaskCapture: " + s.error());
    }
    saveLearnedPace();
    m_running = false;
    // Files deleted or replaced while the pass ran: their rows are not complete, whatever else failed.
    const std::vector<std::int64_t> vanished = uncompleteVanishedChapters();
    if (m_closing) {
        return;  // closed: no retry, no output
    }
    if (!m_go) {
        appendMissing(m_pending, vanished);
        // Paused: the reports that came in while the workers finished must not hide the message.
        if (m_hooks.status) {
            m_hooks.status(std::string(kPausedText));
        }
        return;
    }

    // A pass that leaves a row incomplete (a success whose file was not there) is not finished:
    // those chapters are retried instead.
    if (m_failures.empty() && m_pending.empty() && part == 0) {
        for (const auto& r : m_rows) {
            if (!r.complete) {
                m_failures.push_back(r.id);  // the vanished ones among them
            }
        }
    } else {
        appendMissing(m_failures, vanished);
    }

    if (!m_failures.empty()) {
        std::vector<std::size_t> rows;
        for (auto id : m_failures) {
            rows.push_back(rowOf(id));
        }
        if (m_hooks.failuresShown) {
            m_hooks.failuresShown(rows);
        }
        if (m_hooks.status) {
            m_hooks.status(replaceBraces(
                "共尝试下载@1{}@1个章节，其中有@1{}@1章节未下载成功，尝试无效可换【@2普通下载@2】。",
                {std::to_string(m_passSize), std::to_string(m_failures.size())}));
        }
        m_pending.assign(m_failures.begin(), m_failures.end());
        m_passSize = m_pending.size();
        m_failures.clear();
        m_retryLabels = true;
        m_retryDue = true;
        return;
    }
    if (part > 0) {
        if (m_hooks.status) {
            m_hooks.status(replaceBraces("已成功下载@1{}@1个章节。", {std::to_string(part)}));
        }
        return;
    }
    if (m_hooks.status) {
        m_hooks.status(replaceBraces("已成功下载@1{}@1个章节！", {std::to_string(m_passSize)}));
    }
    // Never written silently over a broken book: the report is built first and a caller decides.
    if (!outputAllowed()) {
        logLine("output: " + m_outputError);
        m_finished = false;
        if (m_hooks.status) {
            m_hooks.status(m_outputError);
        }
        if (m_config.mode != CAPTURE_MANUAL && m_hooks.finish) {
            m_hooks.finish();
        }
        return;
    }
    if (m_hooks.outputStarted) {
        m_hooks.outputStarted();
    }
    auto out = m_hooks.output ? m_hooks.output() : outputTaskFile(m_config.folder, m_config.taskId);
    if (!out) {
        // The task is not finished while its output is missing; the chapters stay complete.
        m_outputError = out.error();
        logLine("output: " + out.error());
        m_finished = false;
        // An unattended window still closes, unfinished, so a batch does not wait on it.
        if (m_config.mode != CAPTURE_MANUAL && m_hooks.finish) {
            m_hooks.finish();
        }
        return;
    }
    m_outputError.clear();
    m_task.filename = out->path.string();
    m_finished = true;
    if (m_config.mode != CAPTURE_MANUAL && m_hooks.finish) {
        m_hooks.finish();
    }
}

std::vector<std::int64_t> CaptureRunner::uncompleteVanishedChapters() {
    // One listing of the save folder rather than a look at each chapter's file.
    std::unordered_set<std::string> present;
    std::error_code listError;
    for (fs::directory_iterator it(m_tailSave, listError), end; !listError && it != end;
         it.increment(listError)) {
        std::error_code ec;
        if (it->is_regular_file(ec)) {
            present.insert(it->path().filename().string());
        }
    }
    // A listing that failed part way looks at each file after all.
    const bool listed = !listError;
    std::vector<std::int64_t> missing;
    for (const auto& r : m_rows) {
        if (r.complete && !(listed ? present.contains(r.filename) : fileExists(r))) {
            missing.push_back(r.id);
        }
    }
    if (missing.empty()) {
        return missing;
    }
    // A deleting form removes the chapter files once its output holds them: nothing is lost then.
    std::error_code ec;
    std::vector<fs::path> chapterFiles;
    chapterFiles.reserve(m_rows.size());
    for (const auto& r : m_rows) {
        chapterFiles.push_back(fs::path(m_tailSave) / r.filename);
    }
    const fs::path produced = expectedOutputPath(m_tailSave, m_task.name, m_task.saveModel, chapterFiles);
    if (saveModelDeletesChapters(m_task.saveModel) && !produced.empty() &&
        fs::is_regular_file(produced, ec)) {
        return {};
    }
    if (auto s = markChaptersComplete(m_config.folder, missing, 0); !s) {
        logLine("markChaptersComplete: " + s.error());
    }
    for (auto id : missing) {
        RunnerRow& r = m_rows[rowOf(id)];
        r.complete = false;
        r.size.clear();
        m_completeCount = std::max<std::int64_t>(m_completeCount - 1, 0);
        if (m_hooks.rowChanged) {
            m_hooks.rowChanged(rowOf(id), false);
        }
    }
    return missing;
}

void CaptureRunner::autoStep() {
    if (m_passCounter < m_config.autoTry) {
        ++m_passCounter;
        if (m_config.mode == CAPTURE_SMART || m_config.mode == CAPTURE_MULTI) {
            runPass(PassKind::Multi, 0);
        } else if (m_config.mode == CAPTURE_SINGLE) {
            runPass(PassKind::Single, 0);
        }
    } else {
        m_finished = false;
        if (m_hooks.finish) {
            m_hooks.finish();
        }
    }
}

void CaptureRunner::drainRetries() {
    while (m_retryDue && !m_closing) {
        m_retryDue = false;
        autoStep();
    }
    m_retryDue = false;
}

void CaptureRunner::autoCaptureAction() {
    if (m_inPass || m_closing) {
        return;
    }
    autoStep();
    drainRetries();
}

void CaptureRunner::multithreadingStart(int part) {
    if (m_inPass || m_closing) {
        return;
    }
    runPass(PassKind::Multi, part);
    drainRetries();
}

void CaptureRunner::generalCaptureStart(int part) {
    if (m_inPass || m_closing) {
        return;
    }
    runPass(PassKind::Single, part);
    drainRetries();
}

void CaptureRunner::stop() {
    m_go = false;
    m_running = false;
    m_paused = true;
    if (m_hooks.passKind) {
        m_hooks.passKind(PassKind::None);
    }
    if (m_hooks.status) {
        m_hooks.status(std::string(kPausedText));
    }
    if (m_hooks.stateChanged) {
        m_hooks.stateChanged();
    }
}

void CaptureRunner::close() {
    m_closing = true;
    m_go = false;
    m_running = false;
}

void CaptureRunner::recaptureBook(bool deleteFiles) {
    m_resetFlag = true;
    stop();
    if (m_inPass) {
        m_resetPending = true;
        m_resetDelete = deleteFiles;
        return;
    }
    doReset(deleteFiles);
}

void CaptureRunner::doReset(bool deleteFiles) {
    if (deleteFiles) {
        deleteChapterFile(m_config.folder, m_config.taskId, 0);
    }
    if (auto s = resetTaskChapters(m_config.folder, m_config.taskId); !s) {
        logLine("resetTaskChapters: " + s.error());
    }
    m_toMark.clear();
    m_successes.clear();
    m_writtenBytes.clear();
    m_failures.clear();
    m_notes.clear();
    setUpPolite();  // the checks start again from no chapters
    m_completeCount = 0;
    m_pending.clear();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i].complete = false;
        m_rows[i].size.clear();
        m_pending.push_back(m_rows[i].id);
        if (m_hooks.rowChanged) {
            m_hooks.rowChanged(i, false);
        }
    }
    m_passSize = m_rows.size();
    m_resetSinceFresh = true;
    m_outputLocked = false;
    m_finished = false;
    m_retryLabels = false;
    m_counter = 0;
    const std::string text = "已将任务重置，请选择合适的方式下载！";
    if (m_hooks.progress) {
        m_hooks.progress(0.0, text);
    }
    if (m_hooks.status) {
        m_hooks.status(percentText(0.0, text));
    }
    if (m_hooks.stateChanged) {
        m_hooks.stateChanged();
    }
}

void CaptureRunner::onCaptureSelectionChapters(const std::vector<std::size_t>& selected, int model,
                                               bool recapture) {
    if (selected.empty() || m_inPass || m_closing) {
        return;
    }
    const std::size_t pendingBefore = m_pending.size();
    std::vector<std::size_t> rows(selected);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::deque<std::int64_t> list;
    for (std::size_t row : rows) {
        if (row >= m_rows.size()) {
            continue;
        }
        RunnerRow& r = m_rows[row];
        if (!r.complete || recapture) {
            list.push_back(r.id);
        } else if (!fileExists(r)) {
            list.push_back(r.id);
            --m_completeCount;
        }
    }
    if (list.empty()) {
        if (m_hooks.status) {
            m_hooks.status("选择的章节均已下载！！！");
        }
        return;
    }
    m_pending = std::move(list);
    const int part = static_cast<int>(m_pending.size());
    m_passSize = static_cast<std::size_t>(part);
    runPass(model == 0 ? PassKind::Multi : PassKind::Single, part);
    drainRetries();
    if (pendingBefore > 0 && !m_closing) {
        m_pending.clear();
        for (auto& r : m_rows) {
            if (!r.complete) {
                m_pending.push_back(r.id);
            } else if (!fileExists(r)) {
                m_pending.push_back(r.id);
                --m_completeCount;
            }
        }
        m_go = false;
        m_running = false;
        m_paused = true;
        if (m_hooks.stateChanged) {
            m_hooks.stateChanged();
        }
    }
}

void CaptureRunner::overTask(bool view) {
    if (view) {
        return;
    }
    auto counts = loadTaskCount(m_config.folder, m_config.taskId);
    if (counts && counts->complete > 0) {
        if (auto s = updateLogCapture(m_config.folder, m_config.taskId, counts->complete); !s) {
            logLine("updateLogCapture: " + s.error());
        }
    }
}

}  // namespace tomewick

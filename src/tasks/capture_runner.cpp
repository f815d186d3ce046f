#include "tasks/capture_runner.h"

#include <algorithm>
#include <system_error>

#include "engine/chapter_images.h"
#include "engine/constants.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "engine/page_renderer.h"
#include "storage/cookie_store.h"
#include "storage/request_store.h"
#include "storage/rule_set.h"
#include "storage/settings.h"
#include "tasks/arrived_output.h"
#include "tasks/capture_texts.h"

namespace tomewick {

namespace fs = std::filesystem;

namespace {

// An empty hook is taken as the default that does nothing.
template <typename F>
void orDefault(F& hook, const F& fallback) {
    if (!hook) {
        hook = fallback;
    }
}

void fillDefaults(RunnerHooks& hooks) {
    const RunnerHooks defaults;
    orDefault(hooks.progress, defaults.progress);
    orDefault(hooks.rowChanged, defaults.rowChanged);
    orDefault(hooks.status, defaults.status);
    orDefault(hooks.passKind, defaults.passKind);
    orDefault(hooks.stateChanged, defaults.stateChanged);
    orDefault(hooks.pump, defaults.pump);
    orDefault(hooks.askSwitchToSingle, defaults.askSwitchToSingle);
    orDefault(hooks.failuresShown, defaults.failuresShown);
    orDefault(hooks.outputStarted, defaults.outputStarted);
    orDefault(hooks.finish, defaults.finish);
    orDefault(hooks.paused, defaults.paused);
    orDefault(hooks.confirmOutput, defaults.confirmOutput);
}

}  // namespace

CaptureRunner::CaptureRunner(RunnerConfig config, RunnerHooks hooks)
    : m_config(std::move(config)),
      m_hooks(std::move(hooks)),
      m_marks(m_config.folder, m_config.taskId, m_config.clock.now),
      m_pace(m_config.clock),
      m_workers([this](const CaptureJob& job) { return runJob(job); }) {
    m_config.threads = std::clamp(m_config.threads, 1, 64);
    if (!m_config.capture) {
        const bool illustrations = loadSettings(m_config.folder).Illustrations != 0;
        m_config.capture = [illustrations](const std::string& url, const CaptureRequest& request, int timeout,
                                           int tries, const ChapterGate& gate, CaptureAnswer& answer) {
            return captureChapterForBatch(url, request, timeout, tries, gate, answer, illustrations);
        };
    }
    fillDefaults(m_hooks);
    if (!m_hooks.output) {
        m_hooks.output = [folder = m_config.folder, id = m_config.taskId] {
            return outputTaskFile(folder, id);
        };
    }
}

CaptureRunner::~CaptureRunner() = default;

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
    m_fetch = FetchContext{};
    m_fetch.profile = requestProfileForTask(m_config.folder, m_config.taskId, m_task.url);
    m_fetch.contentsUrl = m_task.url;
    m_fetch.cookies = cookieJarFor(m_config.folder, m_task.url, m_config.taskId);
    // One browser for the task, a tab for each worker; closed with the runner.
    m_fetch.renderer = rendererFor(m_fetch.profile, m_config.threads);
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
    if (!m_polite.enabled) {
        return;
    }
    std::vector<std::string> urls;
    urls.reserve(m_rows.size());
    for (const auto& r : m_rows) {
        urls.push_back(r.url);
    }
    std::vector<std::string> signatures = DEFAULT_BLOCK_SIGNATURES;
    signatures.insert(signatures.end(), m_polite.signatures.begin(), m_polite.signatures.end());
    const std::vector<std::string> learned = m_pace.restart(m_config.folder, urls, m_config.threads);
    signatures.insert(signatures.end(), learned.begin(), learned.end());
    m_refusals.restart(std::move(signatures));
    loadRefusals();
    seedChecksFromBook();
}

std::vector<PaceInUse> CaptureRunner::paceInUse() const {
    return m_polite.enabled ? m_pace.inUse() : std::vector<PaceInUse>{};
}

Result<std::vector<std::string>> CaptureRunner::resetPace() {
    using R = Result<std::vector<std::string>>;
    if (busy()) {
        return R::failure("下载进行中，不能重置网站节奏");
    }
    std::vector<std::string> urls;
    urls.reserve(m_rows.size());
    for (const auto& r : m_rows) {
        urls.push_back(r.url);
    }
    auto forgotten = forgetSitePaces(m_config.folder, urls);
    if (forgotten && m_polite.enabled) {
        // The signatures stay with the checks; only the pace starts again.
        (void)m_pace.restart(m_config.folder, urls, m_config.threads);
    }
    return forgotten;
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
        m_refusals.seed(static_cast<std::int64_t>(i), *text);
        ++seeded;
    }
}

int CaptureRunner::rejectedCount(ChapterRejection kind) const {
    return m_refusals.count(kind);
}

IntegrityReport CaptureRunner::integrityReport() const {
    std::vector<ChapterOutcome> outcomes(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        outcomes[i].title = m_rows[i].title;
        outcomes[i].captured = m_rows[i].complete;
        m_refusals.fillOutcome(m_rows[i].id, outcomes[i]);
    }
    IntegrityReport report = buildIntegrityReport(outcomes);
    // An image's name starts with what stands before the first blank of its chapter file's name.
    for (MissingImage& image : readMissingImages(m_tailSave)) {
        const std::string stem = image.file.substr(0, image.file.rfind('-'));
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].filename.substr(0, m_rows[i].filename.find(' ')) == stem) {
                report.illustrations.push_back(
                    {static_cast<std::int64_t>(i), std::move(image.file), std::move(image.url)});
                break;
            }
        }
    }
    return report;
}

// ---- rows ----------------------------------------------------------------------------------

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

std::vector<std::string> CaptureRunner::missingReasons() const {
    std::vector<std::string> reasons(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].complete) {
            continue;
        }
        ChapterOutcome outcome;
        m_refusals.fillOutcome(m_rows[i].id, outcome);
        if (!outcome.verdict.accepted()) {
            reasons[i] = outcome.verdict.reason;
        } else if (auto it = m_lastStatus.find(m_rows[i].id); it != m_lastStatus.end()) {
            reasons[i] = missingReasonOfStatus(it->second);
        }
    }
    return reasons;
}

std::size_t CaptureRunner::notFoundCount() const {
    std::size_t n = 0;
    for (const auto& r : m_rows) {
        auto it = m_lastStatus.find(r.id);
        n += !r.complete && it != m_lastStatus.end() && (it->second == 404 || it->second == 410) ? 1 : 0;
    }
    return n;
}

std::string CaptureRunner::unrecordedText() const {
    return replaceBraces("{}个已下载的章节未能记入task.db（{}）",
                         {std::to_string(m_marks.waiting()), m_marks.lastError()});
}

std::string CaptureRunner::failureText() const {
    std::string text = replaceBraces("共尝试下载@1{}@1个章节，其中有@1{}@1章节未下载成功",
                                     {std::to_string(m_passSize), std::to_string(m_failures.size())});
    // A page the site does not have never comes by trying again, in any mode.
    if (const std::size_t gone = notFoundCount(); gone > 0) {
        return text +
               replaceBraces("，@1{}个章节页面不存在（404）@1，可从任务中删除或点击【@2生成已下载章节@2】。",
                             {std::to_string(gone)});
    }
    return text + "，尝试无效可换【@2单线程重试@2】。";
}

void CaptureRunner::showProgress(const std::string& text) {
    const double p = progressFraction();
    m_hooks.progress(p, text);
    m_hooks.status(percentText(p, text));
    m_hooks.pump();
}

// ---- the operations of the window --------------------------------------------------------

CaptureRunner::PassEnd CaptureRunner::runPass(PassKind kind, int part) {
    if (!startPass()) {
        return PassEnd::Stopped;
    }
    m_pass = kind;
    ++m_passesRun;
    m_hooks.passKind(kind);
    if (kind == PassKind::Multi) {
        multiLoop(part);
    } else {
        singleLoop(part);
    }
    const PassEnd end = endOfPass(part);
    m_pass = PassKind::None;
    m_hooks.passKind(PassKind::None);
    if (m_resetAfterPass) {
        const bool deleteFiles = *m_resetAfterPass;
        m_resetAfterPass.reset();
        doReset(deleteFiles);
    }
    m_hooks.stateChanged();
    return end;
}

CaptureRunner::PassEnd CaptureRunner::autoStep() {
    if (m_passCounter < m_config.autoTry) {
        ++m_passCounter;
        if (m_config.mode == CAPTURE_SMART || m_config.mode == CAPTURE_MULTI) {
            return runPass(PassKind::Multi, 0);
        }
        if (m_config.mode == CAPTURE_SINGLE) {
            return runPass(PassKind::Single, 0);
        }
        return PassEnd::Stopped;
    }
    if (m_state == RunnerState::Finished) {
        m_state = RunnerState::Idle;
    }
    m_hooks.finish();
    return PassEnd::Stopped;
}

void CaptureRunner::retryWhileDue(PassEnd end) {
    while (end == PassEnd::Failures && !closing()) {
        end = autoStep();
    }
}

void CaptureRunner::autoCaptureAction() {
    if (busy() || closing()) {
        return;
    }
    retryWhileDue(autoStep());
    endRun();
}

void CaptureRunner::multithreadingStart(int part) {
    if (busy() || closing()) {
        return;
    }
    retryWhileDue(runPass(PassKind::Multi, part));
    endRun();
}

void CaptureRunner::generalCaptureStart(int part) {
    if (busy() || closing()) {
        return;
    }
    retryWhileDue(runPass(PassKind::Single, part));
    endRun();
}

void CaptureRunner::reloadRequest() {
    if (busy()) {
        return;
    }
    m_fetch.profile = requestProfileForTask(m_config.folder, m_config.taskId, m_task.url);
    // The old browser, if one is up, goes with its renderer; the new settings start their own.
    m_fetch.renderer = rendererFor(m_fetch.profile, m_config.threads);
}

void CaptureRunner::endRun() {
    // The run is over (finished, stopped or failed): its browser goes now, not when the window closes.
    if (m_fetch.renderer) {
        m_fetch.renderer->release();
    }
}

void CaptureRunner::enterPaused() {
    // A finished book stays finished; a reset makes it paused.
    if (!closing() && !finished()) {
        m_state = RunnerState::Paused;
    }
}

void CaptureRunner::stop() {
    enterPaused();
    // At once: the workers would otherwise go on with what waits in their queue.
    reclaimQueued();
    m_hooks.passKind(PassKind::None);
    m_hooks.status(std::string(kPausedText));
    m_hooks.stateChanged();
}

void CaptureRunner::close() {
    m_state = RunnerState::Closing;
    reclaimQueued();
}

void CaptureRunner::recaptureBook(bool deleteFiles) {
    m_resetDone = true;
    stop();
    if (busy()) {
        m_resetAfterPass = deleteFiles;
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
    m_marks.clear();
    m_successes.clear();
    m_written.clear();
    m_failures.clear();
    setUpPolite();  // the checks start again from no chapters
    m_completeCount = 0;
    m_pending.clear();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i].complete = false;
        m_rows[i].size.clear();
        m_pending.push_back(m_rows[i].id);
        m_hooks.rowChanged(i, false);
    }
    m_passSize = m_rows.size();
    m_outputLocked = false;
    if (m_state == RunnerState::Finished) {
        m_state = RunnerState::Paused;
    }
    m_retryLabels = false;
    m_counter = 0;
    const std::string text = "已将任务重置，请选择合适的方式下载！";
    m_hooks.progress(0.0, text);
    m_hooks.status(percentText(0.0, text));
    m_hooks.stateChanged();
}

void CaptureRunner::onCaptureSelectionChapters(const std::vector<std::size_t>& selected, int model,
                                               bool recapture) {
    if (selected.empty() || busy() || closing()) {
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
        m_hooks.status("选择的章节均已下载！！！");
        return;
    }
    m_pending = std::move(list);
    const int part = static_cast<int>(m_pending.size());
    m_passSize = static_cast<std::size_t>(part);
    retryWhileDue(runPass(model == 0 ? PassKind::Multi : PassKind::Single, part));
    endRun();
    if (pendingBefore > 0 && !closing()) {
        m_pending.clear();
        for (auto& r : m_rows) {
            if (!r.complete) {
                m_pending.push_back(r.id);
            } else if (!fileExists(r)) {
                m_pending.push_back(r.id);
                --m_completeCount;
            }
        }
        enterPaused();
        m_hooks.stateChanged();
    }
}

void CaptureRunner::overTask(bool view) {
    // Marks a locked database refused at the end of the last pass get one more try.
    if (!m_marks.flush(m_tailSave, true)) {
        logLine("overTask: " + unrecordedText());
    }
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

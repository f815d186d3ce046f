// The passes of the capture runner: starting one, handing chapters out multi- or single-threaded,
// the smart checkpoint, and the end of a pass with its retry or output.

#include <algorithm>
#include <system_error>
#include <unordered_set>

#include "engine/file_utils.h"
#include "engine/log.h"
#include "tasks/capture_runner.h"
#include "tasks/capture_texts.h"

namespace tomewick {

namespace fs = std::filesystem;

namespace {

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

bool CaptureRunner::startPass() {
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
            if (finished()) {
                m_state = RunnerState::Idle;
            }
            m_hooks.status(replaceBraces("@2保存路径@2不正确，请重新设定！@1{}@1", {parent.string()}));
            return false;
        }
    }
    // After a pause the same tail goes on; otherwise (or after a reset) the start is fresh.
    const bool fresh = m_state != RunnerState::Paused || !m_outputLocked;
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
    }
    m_state = RunnerState::Running;
    m_gaveUp.clear();
    if (m_polite.enabled) {
        m_pace.beginPass();
    }
    m_hooks.stateChanged();
    return true;
}

bool CaptureRunner::checkpointDue() const {
    if (m_checkpoint || m_config.mode == CAPTURE_MULTI) {
        return false;
    }
    return (m_pending.size() <= 50 && m_counter > 15) || m_counter > 30;
}

bool CaptureRunner::willSubmit(std::size_t row, int part) const {
    return row < m_rows.size() && !(m_rows[row].complete && part == 0);
}

void CaptureRunner::multiLoop(int part) {
    do {
        while (!m_pending.empty() && going()) {
            handOutWave(part);
            if (going() && checkpointDue() && checkpoint(part)) {
                return;
            }
            waitForSlot();
        }
        // Paused or closed: what no worker took yet stays pending.
        if (!going()) {
            reclaimQueued();
        }
        waitAllWorkers();
        // Captures queued ahead that the pace held back came back meanwhile: this pass hands them out.
    } while (!m_pending.empty() && going());
}

void CaptureRunner::handOutWave(int part) {
    while (!m_pending.empty() && going()) {
        const std::int64_t id = m_pending.front();
        const std::size_t row = rowOf(id);
        if (m_inFlight >= handOutLimit(row)) {
            return;
        }
        if (willSubmit(row, part) && (!hostHasRoom(row) || !waitForPace(row))) {
            return;
        }
        ++m_counter;
        drainReports();
        if (!m_successes.empty()) {
            const std::int64_t done = m_successes.front();
            m_successes.pop_front();
            applySuccess(done, row < m_rows.size() ? m_rows[row].title : std::string(), Show::Progress);
            if (!going()) {
                // Paused or closed while the progress let the user act: this chapter stays pending.
                --m_counter;
                return;
            }
        }
        m_pending.pop_front();
        if (willSubmit(row, part)) {
            submit(row);
        }
    }
}

std::size_t CaptureRunner::threadTroubleCount() const {
    std::size_t n = 0;
    for (auto id : m_failures) {
        auto it = m_lastStatus.find(id);
        n += it != m_lastStatus.end() && it->second == 0 ? 1 : 0;
    }
    return n;
}

bool CaptureRunner::checkpoint(int part) {
    m_checkpoint = true;
    drainReports();
    // Only captures that got no answer at all (time-outs, resets) speak against parallel captures;
    // refused texts, waits and missing pages would come the same way one at a time.
    if (threadTroubleCount() < 8) {
        return false;
    }
    const bool doSwitch = m_config.mode != CAPTURE_MANUAL || m_hooks.askSwitchToSingle();
    if (!doSwitch) {
        return false;
    }
    reclaimQueued();
    waitAllWorkers();
    applyWaitingSuccesses();
    if (m_config.mode != CAPTURE_MANUAL) {
        sleepPumping(m_config.switchDelayMs);
    }
    if (going()) {
        // Single-threaded from here at once, the chapters that failed first.
        m_counter = std::max(0, m_counter - static_cast<int>(m_failures.size()));
        m_pending.insert(m_pending.begin(), m_failures.begin(), m_failures.end());
        m_failures.clear();
        m_hooks.passKind(PassKind::Single);
        singleLoop(part);
    }
    return true;
}

void CaptureRunner::waitForSlot() {
    auto headWaits = [&] { return !m_pending.empty() && going() && !hostHasRoom(rowOf(m_pending.front())); };
    auto full = [&] {
        return m_inFlight >= (m_pending.empty() ? m_config.threads : handOutLimit(rowOf(m_pending.front())));
    };
    // Paused or closed: the pass ends without waiting for a slot.
    while (going() && (full() || (m_inFlight > 0 && headWaits()))) {
        // A queue run ahead is topped up by the batch; otherwise each report frees a slot.
        const bool ahead = m_inFlight > m_config.threads;
        waitReports(ahead ? std::min(reportBatch(), static_cast<std::size_t>(m_inFlight)) : 1);
    }
}

void CaptureRunner::singleLoop(int part) {
    while (!m_pending.empty() && going()) {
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
        while (m_inFlight > 0) {
            waitReports();
        }
        drainReports();
        applyWaitingSuccesses();
    }
}

CaptureRunner::PassEnd CaptureRunner::endOfPass(int part) {
    waitAllWorkers();
    while (!m_successes.empty()) {
        const std::int64_t id = m_successes.front();
        m_successes.pop_front();
        applySuccess(id, {}, Show::RowOnly);
    }
    // Refused marks stay for the next flush; a book whose marks are not all in is not finished.
    if (!m_marks.flush(m_tailSave, true)) {
        logLine("capture: " + unrecordedText());
    }
    const std::int64_t capture = static_cast<std::int64_t>(m_passSize) -
                                 static_cast<std::int64_t>(m_pending.size()) -
                                 static_cast<std::int64_t>(m_failures.size());
    if (auto s = updateTaskCapture(m_config.folder, m_config.taskId, std::max<std::int64_t>(capture, 0));
        !s) {
        logLine("updateTaskCapture: " + s.error());
    }
    if (m_polite.enabled) {
        m_pace.save(m_config.folder);
        saveRefusals(true);
    }
    const RunnerState ended = m_state;
    if (ended == RunnerState::Running || ended == RunnerState::GaveUp) {
        m_state = RunnerState::Idle;
    }
    // Files deleted or replaced while the pass ran: their rows are not complete, whatever else failed.
    const std::vector<std::int64_t> vanished = uncompleteVanishedChapters();
    if (closing()) {
        return PassEnd::Stopped;  // closed: no retry, no output
    }
    if (ended == RunnerState::Paused) {
        appendMissing(m_pending, vanished);
        // Paused: the reports that came in while the workers finished must not hide the message.
        m_hooks.status(std::string(kPausedText));
        return PassEnd::Stopped;
    }
    if (ended == RunnerState::GaveUp) {
        return giveUp(vanished);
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
        rows.reserve(m_failures.size());
        for (auto id : m_failures) {
            rows.push_back(rowOf(id));
        }
        m_hooks.failuresShown(rows);
        m_hooks.status(failureText());
        m_pending.assign(m_failures.begin(), m_failures.end());
        m_passSize = m_pending.size();
        m_failures.clear();
        m_retryLabels = true;
        return PassEnd::Failures;
    }
    if (part > 0) {
        m_hooks.status(replaceBraces("已成功下载@1{}@1个章节。", {std::to_string(part)}));
        return PassEnd::PartDone;
    }
    m_hooks.status(replaceBraces("已成功下载@1{}@1个章节！", {std::to_string(m_passSize)}));
    return writeOutput();
}

CaptureRunner::PassEnd CaptureRunner::giveUp(const std::vector<std::int64_t>& vanished) {
    // No retry pass: the site would refuse it the same way. Every chapter not captured waits for the
    // next run.
    appendMissing(m_pending, m_failures);
    appendMissing(m_pending, vanished);
    m_failures.clear();
    m_passSize = m_pending.size();
    const std::string text = m_gaveUp + "，" + std::to_string(m_pending.size()) + "个章节留待下次下载";
    logLine("capture: " + text);
    m_hooks.status("@1" + text + "@1");
    if (m_config.mode != CAPTURE_MANUAL) {
        m_hooks.finish();
    }
    return PassEnd::GaveUp;
}

CaptureRunner::PassEnd CaptureRunner::writeOutput() {
    // A book task.db does not know as complete is not finished: the next start would capture again
    // what the output holds.
    if (!m_marks.empty()) {
        m_outputError = unrecordedText() + "，未生成输出文件";
        logLine("output: " + m_outputError);
        m_hooks.status("@1" + m_outputError + "@1");
        if (m_config.mode != CAPTURE_MANUAL) {
            m_hooks.finish();
        }
        return PassEnd::Done;
    }
    // Never written silently over a broken book: the report is built first and a caller decides.
    if (!outputAllowed()) {
        logLine("output: " + m_outputError);
        m_hooks.status(m_outputError);
        if (m_config.mode != CAPTURE_MANUAL) {
            m_hooks.finish();
        }
        return PassEnd::Done;
    }
    m_hooks.outputStarted();
    auto out = m_hooks.output();
    if (!out) {
        // The task is not finished while its output is missing; the chapters stay complete.
        m_outputError = out.error();
        logLine("output: " + out.error());
        // An unattended window still closes, unfinished, so a batch does not wait on it.
        if (m_config.mode != CAPTURE_MANUAL) {
            m_hooks.finish();
        }
        return PassEnd::Done;
    }
    m_outputError.clear();
    m_task.filename = out->path.string();
    // A close confirmed while the output was being written (a question box lets the user act) wins.
    if (!closing()) {
        m_state = RunnerState::Finished;
    }
    if (m_config.mode != CAPTURE_MANUAL) {
        m_hooks.finish();
    }
    return PassEnd::Done;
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
    for (auto id : missing) {
        m_marks.unmark(id);
    }
    m_marks.flush(m_tailSave, true);
    for (auto id : missing) {
        RunnerRow& r = m_rows[rowOf(id)];
        r.complete = false;
        r.size.clear();
        m_completeCount = std::max<std::int64_t>(m_completeCount - 1, 0);
        m_hooks.rowChanged(rowOf(id), false);
    }
    return missing;
}

}  // namespace tomewick

#include "run_progress.h"

#include <cstdio>
#include <iostream>

namespace tomewick::cli {

namespace {

// The status text without its @1/@2 emphasis marks.
std::string plainStatus(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '@' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            ++i;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

}  // namespace

RunProgress::RunProgress(const CliContext& context, bool quiet, bool json)
    : m_context(context), m_quiet(quiet), m_json(json), m_bar(context.terminal && !quiet) {}

RunnerHooks RunProgress::hooks() {
    RunnerHooks hooks;
    hooks.rowChanged = [this](std::size_t row, bool) { rowChanged(row); };
    hooks.paused = [this](const PauseEvent& event) { paused(event); };
    hooks.failuresShown = [this](const std::vector<std::size_t>& rows) {
        m_figures.failed = rows.size();
        if (m_bar) {
            drawBar();
        }
    };
    hooks.status = [this](const std::string& text) { status(text); };
    hooks.outputStarted = [this] {
        if (!m_quiet) {
            endBarLine();
            std::cerr << "开始生成输出文件...\n";
        }
    };
    return hooks;
}

void RunProgress::loaded(const CaptureRunner& runner) {
    m_runner = &runner;
    const auto& rows = runner.rows();
    m_counted.assign(rows.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        m_counted[i] = rows[i].complete;
        m_figures.done += rows[i].complete ? 1 : 0;
    }
}

void RunProgress::finished() {
    endBarLine();
}

void RunProgress::rowChanged(std::size_t row) {
    if (!m_runner) {
        return;
    }
    const RunnerRow& r = m_runner->rows()[row];
    if (row >= m_counted.size()) {
        m_counted.resize(m_runner->rows().size(), false);
    }
    if (!r.complete) {
        if (m_counted[row]) {
            m_counted[row] = false;
            --m_figures.done;
        }
        return;
    }
    if (!m_counted[row]) {
        m_counted[row] = true;
        ++m_figures.done;
        ++m_figures.doneThisRun;
    }
    if (m_bar) {
        drawBar();
    } else if (!m_quiet && !m_json) {
        std::cout << "完成 " << r.filename << ' ' << r.size << '\n' << std::flush;
    }
}

// A pause is told once, when it begins; the bar keeps counting.
void RunProgress::paused(const PauseEvent& event) {
    if (event.secondsLeft <= 0) {
        m_pauseTold = false;
        return;
    }
    if (m_quiet || m_pauseTold) {
        return;
    }
    endBarLine();
    std::cerr << event.text << "（" << event.host << "）\n";
    m_pauseTold = true;
}

void RunProgress::status(const std::string& text) {
    if (m_quiet) {
        return;
    }
    if (text.rfind("@1", 0) == 0 && text.find("%@1") != std::string::npos) {
        return;  // progress lines: the bar says it
    }
    endBarLine();
    std::cerr << plainStatus(text) << '\n';
}

void RunProgress::drawBar() {
    if (!m_runner) {
        return;
    }
    m_figures.total = m_runner->rows().size();
    m_figures.elapsed = std::chrono::steady_clock::now() - m_started;
    const auto line = fittedProgressLine(m_figures, m_context.columns);
    if (!line) {
        m_bar = false;
        return;
    }
    std::fprintf(stderr, "\r%s\033[K", line->c_str());
    std::fflush(stderr);
}

// A line that follows the bar starts on a line of its own.
void RunProgress::endBarLine() {
    if (m_bar) {
        std::fputc('\n', stderr);
    }
}

}  // namespace tomewick::cli

#pragma once

// What a run shows while it captures: the redrawn bar on a terminal (or a line per chapter), the pauses
// a site asks for and the runner's status lines; nothing with --quiet.

#include <chrono>
#include <cstddef>
#include <vector>

#include "commands.h"
#include "progress_line.h"
#include "tasks/capture_runner.h"

namespace tomewick::cli {

class RunProgress {
public:
    RunProgress(const CliContext& context, bool quiet, bool json);

    // The hooks that report; the caller adds its own output and confirmOutput.
    RunnerHooks hooks();
    // After the runner loaded its rows: those complete already count as done.
    void loaded(const CaptureRunner& runner);
    // The capture ended: the bar's line is closed.
    void finished();

private:
    void rowChanged(std::size_t row);
    void paused(const PauseEvent& event);
    void status(const std::string& text);
    void drawBar();
    void endBarLine();

    const CliContext& m_context;
    bool m_quiet;
    bool m_json;
    bool m_bar;  // redrawn in place; off where even its shortest form cannot fit
    bool m_pauseTold = false;
    const CaptureRunner* m_runner = nullptr;
    ProgressFigures m_figures;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    // Rows counted in `done`: a complete row whose file went missing is reported incomplete and then
    // complete again, and must not be counted twice.
    std::vector<bool> m_counted;
};

}  // namespace tomewick::cli

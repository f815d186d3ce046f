#pragma once

// The runner's side of the polite pace: which host each chapter is on, how many captures run on each
// host, when the next one may start, what the user is told while a site asks the queue to wait, and
// the pace learned per site, read at the start and stored at the end of every pass.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/result.h"
#include "storage/program_folder.h"
#include "tasks/site_pace.h"

namespace tomewick {

// Time as the pace sees it, and waiting for it. Tests hand a virtual clock that moves when slept on.
struct RunnerClock {
    PaceNow now;                                           // empty: the system clock
    std::function<void(std::chrono::milliseconds)> sleep;  // empty: a real wait that keeps pumping
    PaceJitter jitter;                                     // empty: random
};

// A site asked the whole queue to wait.
struct PauseEvent {
    std::string host;
    long long secondsLeft = 0;  // 0: the pause is over and capture goes on
    std::string text;           // pauseStatusText(secondsLeft): "网站要求暂停N秒", empty at 0
};

// The site of an address, the key of what is learned about it: "host:port", the host in lower case,
// the port the scheme's when the address names none. Two servers on one host are two sites.
std::string paceHostOf(const std::string& url);
// The host and port of such a key.
struct PaceSite {
    std::string host;
    int port = 0;
};
PaceSite paceSiteOf(std::string_view key);

// The pace a site is captured at, as the window and tomewick-cli show it.
struct PaceInUse {
    std::string site;         // host:port
    int atOnce = 0;           // captures at once it allows now, never above threads
    int threads = 0;          // the Thread setting
    long long spacingMs = 0;  // between capture starts; 0: not spaced
    bool learned = false;     // it started from what an earlier task stored
};
// "网站节奏 127.0.0.1:8123：同时3章（线程设置32），每章间隔250毫秒，沿用上次学得的节奏"; with polite
// capture off the Thread setting alone. The first two sites, then how many more.
std::string paceInUseText(const std::vector<PaceInUse>& sites, bool polite, int threads);

// Forgets the stored pace of the sites of `urls` (their block page signatures stay); the sites that
// had one.
Result<std::vector<std::string>> forgetSitePaces(const ProgramFolder& folder,
                                                 const std::vector<std::string>& urls);

// A pass gives up on a site that refused this many times in a row with no good answer between…
inline constexpr int PACE_GIVE_UP_REFUSALS = 10;
// …or once the pauses of the pass add up to this much; its chapters are left for the next run.
inline constexpr std::chrono::seconds PACE_PASS_PAUSE_CAP{std::chrono::minutes(10)};

class CapturePace {
public:
    explicit CapturePace(RunnerClock clock);

    // Starts again for chapters at `urls` with at most `threads` captures at once per host, from the
    // pace learned in `folder`; the block page signatures learned on those hosts.
    std::vector<std::string> restart(const ProgramFolder& folder, const std::vector<std::string>& urls,
                                     int threads);
    // Stores what was learned on every host asked in this runner's life: the captures at once only
    // when the site held them below `threads`, so a later, higher Thread setting is not overridden.
    void save(const ProgramFolder& folder) const;
    // The pace of each site of the rows now, in the order of first appearance.
    std::vector<PaceInUse> inUse() const;

    // The host of the chapter at `row` (empty past the rows).
    const std::string& host(std::size_t row) const;
    PaceTime now() const;

    // Whether another capture may run on the row's host now.
    bool hasRoom(std::size_t row) const;
    // The row's host takes every thread at once, unspaced, with no refusal or pause standing: captures
    // may wait in the workers' queue beyond the threads without changing the pace.
    bool unhindered(std::size_t row) const;
    void submitted(std::size_t row);
    void answered(std::size_t row);
    // One answer from a host; thread safe (workers call it).
    void record(const std::string& host, PaceAnswer answer, std::string_view retryAfter,
                std::optional<PaceTicket> sent = std::nullopt);

    // A pass begins: its pauses are counted from nothing, and the refusals in a row start again.
    void beginPass();
    // Whether the row's capture may start now (then it counts as started), how long to wait first,
    // or that the pass gives up on the site (with the reason to show).
    struct Step {
        bool go = false;
        PaceClock::duration wait{};
        std::optional<PauseEvent> event;  // what to tell, when it changed
        std::string giveUp;               // not empty: the pass ends, for this reason
        PaceTicket ticket;                // of the start, when go
    };
    Step step(std::size_t row);
    // The pauses of this pass so far.
    PaceClock::duration pausedThisPass() const { return m_paused; }
    // The queue stopped waiting (paused or closed): the countdown ends.
    std::optional<PauseEvent> stopped(std::size_t row);

    const SitePace& pace() const { return *m_pace; }

private:
    std::optional<PauseEvent> shown(std::size_t row, long long secondsLeft);

    RunnerClock m_clock;
    std::unique_ptr<SitePace> m_pace;
    std::vector<std::string> m_hosts;  // of each row
    int m_threads = 1;
    std::vector<std::string> m_learnedSites;  // those that started from a stored pace
    std::unordered_map<std::string, int> m_inFlight;
    long long m_pauseShown = 0;
    PaceClock::duration m_paused{};
};

}  // namespace tomewick

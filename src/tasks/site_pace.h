#pragma once

// How fast each host may be asked: Retry-After honoured, exponential back-off with jitter otherwise,
// and the number of captures at once per host lowered on a "wait" answer (429, 503, a block page) and
// raised slowly while answers stay good. While a host asks to wait, the whole queue waits.
// Time comes from the clock it is handed, so tests need no real waiting. Thread safe.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tomewick {

using PaceClock = std::chrono::system_clock;
using PaceTime = PaceClock::time_point;
using PaceNow = std::function<PaceTime()>;
// A number in [0, 1) for the jitter; tests hand a fixed one.
using PaceJitter = std::function<double()>;

// Seconds to wait from a Retry-After value: whole seconds ("120") or an HTTP date
// ("Wed, 21 Oct 2015 07:28:00 GMT", also the RFC 850 and asctime forms) against `now`.
// A date already past gives 0; anything else unreadable gives nullopt.
std::optional<std::chrono::seconds> parseRetryAfter(std::string_view value, PaceTime now);

enum class PaceAnswer {
    Good,       // a page that was kept
    Wait,       // 429 or 503: the host asks us to slow down
    BlockPage,  // a 200 that turned out to be a "too many requests" page: the same as Wait
    Failed,     // time-out or another error: neither speeds up nor slows down
};

// 429 and 503 are waits, 2xx good, anything else failed.
PaceAnswer paceAnswerOfStatus(int status);

struct PaceLimits {
    int startAtOnce = 4;
    int minAtOnce = 1;
    int maxAtOnce = 64;
    std::chrono::milliseconds firstBackOff{1000};
    std::chrono::milliseconds maxBackOff{std::chrono::minutes(5)};
    // A Retry-After longer than this is cut to it, so a date far ahead cannot stop the queue for good.
    std::chrono::seconds longestPause{std::chrono::hours(1)};
};

// The starting point learned on an earlier task (see storage/site_pace_store.h).
struct LearnedPace {
    int atOnce = 0;                        // 0: nothing learned
    std::chrono::milliseconds backOff{0};  // 0: nothing learned
    std::chrono::milliseconds spacing{0};  // between capture starts; 0: nothing learned
};

// "网站要求暂停N秒"; empty for 0 or less.
std::string pauseStatusText(long long secondsLeft);

class SitePace {
public:
    explicit SitePace(PaceLimits limits = {}, PaceNow now = PaceClock::now, PaceJitter jitter = {});

    // Starts `host` from what an earlier task learned instead of the limits' defaults.
    void learn(const std::string& host, LearnedPace learned);

    // One answer from `host`; `retryAfter` is the header's value, empty when absent.
    void record(const std::string& host, PaceAnswer answer, std::string_view retryAfter = {});

    // Captures at once the host allows now.
    int atOnce(const std::string& host) const;
    // When the next capture on `host` may start. Captures are spaced once a wait showed how many a
    // second the site takes: halved on each wait, one more a second for each second of good answers
    // (ten times slower past the rate learned before, so a learned pace is probed gently).
    PaceTime nextStart(const std::string& host) const;
    // A capture on `host` starts now.
    void started(const std::string& host);
    // Milliseconds between capture starts on `host`; 0 while not spaced.
    double spacingMs(const std::string& host) const;
    // What to store for the next task on this host.
    LearnedPace learned(const std::string& host) const;

    // The latest time any host asked the queue to wait until; nullopt when no wait is running.
    std::optional<PaceTime> pausedUntil() const;
    // Whole seconds left of the pause, rounded up; 0 when not paused.
    long long pauseSecondsLeft() const;
    // "网站要求暂停N秒" while paused, empty otherwise.
    std::string pauseStatusText() const;

private:
    struct Host {
        double atOnce = 0;
        int goodInRow = 0;
        int waitsInRow = 0;
        std::chrono::milliseconds backOff{0};
        PaceTime pauseUntil{};
        double spacing = 0;      // ms between starts; 0: not spaced
        double safeSpacing = 0;  // a little slower than the rate that last drew a wait
        PaceTime nextStart{};
        PaceTime windowStart{};  // good answers are counted from here to tell the site's rate
        PaceTime windowEnd{};
        bool windowOpen = false;
        bool estimatePending = false;  // the first wait came before any spacing: rate told at the pause end
        int goodInWindow = 0;
    };
    void slowDownLocked(Host& h, PaceTime now);
    void estimateLocked(Host& h, PaceTime now) const;
    Host startLocked(const std::string& host) const;
    Host currentLocked(const std::string& host) const;
    Host& hostLocked(const std::string& host);
    std::chrono::milliseconds backOffLocked(Host& h);

    PaceLimits m_limits;
    PaceNow m_now;
    PaceJitter m_jitter;
    mutable std::mutex m_mutex;
    std::map<std::string, Host> m_hosts;
    std::map<std::string, LearnedPace> m_learned;
};

}  // namespace tomewick

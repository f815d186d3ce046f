#pragma once

// How fast each host may be asked, following what the site says. A 429 or 503 with Retry-After
// pauses the queue for that long (cut to an hour); the refusals of a site (429, 503, a block page)
// space the captures at the rate its answers (all but 429 and 503) show it accepts, never slower and
// never further apart than the latest Retry-After it sent, and the pace climbs back as soon as answers
// are good. A lone refusal neither pauses nor halves anything; three or more in a row with no good
// answer between, when refusals are most of the latest answers, back off exponentially with jitter
// and halve the captures at once. Failures (a 500, a reset, a time-out, an empty page) neither slow
// down nor speed up. While a host asks to wait, the whole queue waits. Time comes from the clock it
// is handed, so tests need no real waiting. Thread safe.

#include <chrono>
#include <cstdint>
#include <deque>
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

// The longest Retry-After read: a date or a number of seconds further ahead is read as this much, so
// that no date (year 9999) overflows the clock.
inline constexpr std::chrono::seconds RETRY_AFTER_CEILING{std::chrono::hours(24)};

// Seconds to wait from a Retry-After value: whole seconds ("120") or an HTTP date
// ("Wed, 21 Oct 2015 07:28:00 GMT", also the RFC 850 and asctime forms) against `now`, at most
// RETRY_AFTER_CEILING. A date already past gives 0; anything else unreadable gives nullopt.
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
    // The first pause of refusals in a row without Retry-After, doubled for each further one.
    std::chrono::milliseconds firstBackOff{1000};
    std::chrono::milliseconds maxBackOff{std::chrono::minutes(1)};
    // A Retry-After longer than this is cut to it, so a date far ahead cannot stop the queue for good.
    std::chrono::seconds longestPause{std::chrono::hours(1)};
};

// The starting point learned on an earlier task (see storage/site_pace_store.h).
struct LearnedPace {
    int atOnce = 0;                        // 0: nothing learned
    std::chrono::milliseconds backOff{0};  // 0: nothing learned
    std::chrono::milliseconds spacing{0};  // between capture starts; 0: nothing learned
};

// A capture's start as the pace counted it: its answer is told apart from answers to requests sent
// before a pause or a slow-down, whatever order parallel answers arrive in.
struct PaceTicket {
    std::uint64_t seq = 0;
    PaceTime at{};
};

// "网站要求暂停N秒"; empty for 0 or less.
std::string pauseStatusText(long long secondsLeft);

class SitePace {
public:
    explicit SitePace(PaceLimits limits = {}, PaceNow now = PaceClock::now, PaceJitter jitter = {});

    // Starts `host` from what an earlier task learned instead of the limits' defaults.
    void learn(const std::string& host, LearnedPace learned);

    // One answer from `host`; `retryAfter` is the header's value, empty when absent; `sent` the
    // ticket of its start (without one the answer counts as sent now, and an answer during a pause
    // as one to a request sent before it).
    void record(const std::string& host, PaceAnswer answer, std::string_view retryAfter = {},
                std::optional<PaceTicket> sent = std::nullopt);

    // Captures at once the host allows now.
    int atOnce(const std::string& host) const;
    // When the next capture on `host` may start. Captures are spaced once the site refused one: at the
    // rate its good answers of the last second (or four spacings) show it accepts, climbing 5 % a good
    // answer back up to the rate it accepted when it last said how long to wait, and past that one
    // more a second for each five minutes of good answers.
    PaceTime nextStart(const std::string& host) const;
    // A capture on `host` starts now.
    PaceTicket started(const std::string& host);
    // Milliseconds between capture starts on `host`; 0 while not spaced.
    double spacingMs(const std::string& host) const;
    // Refusals from `host` in a row with no good answer between (answers to requests sent before a
    // pause began, arriving during it, count once).
    int refusalsInRow(const std::string& host) const;
    // Every host's refusals in a row start again from none (a new pass tries the site afresh).
    void forgiveRefusals();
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
        int refusalsInRow = 0;
        std::deque<bool> recent;  // the latest answers, whether each was a refusal
        int recentRefused = 0;
        std::chrono::milliseconds backOff{0};  // learned first back-off; 0: the limits'
        PaceTime pauseFrom{};                  // when the latest pause began
        PaceTime pauseUntil{};
        double askedMs = 0;      // the latest wait the site asked for; 0: none
        double spacing = 0;      // ms between starts; 0: not spaced
        double safeSpacing = 0;  // the rate the site accepted when it last said how long to wait
        PaceTime nextStart{};
        PaceTime slowedAt{};                 // the last slow-down: one per window
        PaceClock::duration slowedWindow{};  // the window it judged the rate over
        bool slowed = false;
        bool slowedAsked = false;     // the last slow-down came with a Retry-After
        std::uint64_t issued = 0;     // tickets handed out
        std::uint64_t slowedSeq = 0;  // the tickets handed out before the last slow-down…
        std::uint64_t pausedSeq = 0;  // …and before the last pause
        bool paused = false;
        // When the requests were sent that the site answered within its rate (every answer but 429
        // and 503: good ones, block pages, 500s), over the window.
        std::deque<PaceTime> goods;
        PaceTime quietSince{};  // the first good answer or the end of the last pause, the later
        bool heard = false;     // a good answer came
    };
    // When an answer's request was sent.
    struct Sent {
        bool ticketed = false;
        std::uint64_t seq = 0;
        PaceTime at{};
        // Sent before the event that took `seq` (untold: the event still lasts at `now`).
        bool before(std::uint64_t eventSeq, PaceTime until, PaceTime now) const {
            return ticketed ? seq <= eventSeq : now < until;
        }
    };
    void refusedLocked(Host& h, PaceTime now, const Sent& sent, std::optional<std::chrono::seconds> asked);
    void goodLocked(Host& h, PaceTime now, const Sent& sent);
    // An answer the site gave within its rate (not a 429 or 503).
    void passedLocked(Host& h, PaceTime now, const Sent& sent);
    void noteAnswerLocked(Host& h, bool refused);
    // Good answers a second over the window ending at `end`, by the time their requests were sent.
    double goodRateLocked(Host& h, PaceTime end, PaceClock::duration window) const;
    PaceClock::duration windowLocked(const Host& h) const;
    Host startLocked(const std::string& host) const;
    Host currentLocked(const std::string& host) const;
    Host& hostLocked(const std::string& host);
    std::chrono::milliseconds backOffLocked(const Host& h);

    PaceLimits m_limits;
    PaceNow m_now;
    PaceJitter m_jitter;
    mutable std::mutex m_mutex;
    std::map<std::string, Host> m_hosts;
    std::map<std::string, LearnedPace> m_learned;
};

}  // namespace tomewick

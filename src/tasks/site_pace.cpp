#include "tasks/site_pace.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

namespace tomewick {

namespace {

std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<unsigned> monthNumber(std::string_view name) {
    static constexpr std::array<std::string_view, 12> names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (unsigned i = 0; i < names.size(); ++i) {
        if (name == names[i]) {
            return i + 1;
        }
    }
    return std::nullopt;
}

// "HH:MM:SS" as seconds of the day.
std::optional<int> clockTime(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') {
        return std::nullopt;
    }
    auto h = wholeNumber(text.substr(0, 2));
    auto m = wholeNumber(text.substr(3, 2));
    auto s = wholeNumber(text.substr(6, 2));
    if (!h || !m || !s || *h > 23 || *m > 59 || *s > 60) {
        return std::nullopt;
    }
    return *h * 3600 + *m * 60 + *s;
}

// Whole seconds, so that a date past 2262 does not overflow the clock's nanoseconds.
std::optional<std::chrono::sys_seconds> httpDate(std::string_view value) {
    std::string spaced(value);
    std::replace_if(
        spaced.begin(), spaced.end(), [](char c) { return c == ',' || c == '-'; }, ' ');
    std::istringstream in(spaced);
    std::vector<std::string> t;
    for (std::string word; in >> word;) {
        t.push_back(word);
    }
    std::optional<int> day, year, time;
    std::optional<unsigned> month;
    if (t.size() == 6 && t[5] == "GMT") {  // IMF-fixdate and RFC 850
        day = wholeNumber(t[1]);
        month = monthNumber(t[2]);
        year = wholeNumber(t[3]);
        time = clockTime(t[4]);
        if (year && t[3].size() == 2) {
            *year += *year < 70 ? 2000 : 1900;
        }
    } else if (t.size() == 5) {  // asctime
        month = monthNumber(t[1]);
        day = wholeNumber(t[2]);
        time = clockTime(t[3]);
        year = wholeNumber(t[4]);
    }
    if (!day || !month || !year || !time) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month{*month},
                                           std::chrono::day{static_cast<unsigned>(*day)}};
    if (!date.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_seconds(std::chrono::sys_days(date)) + std::chrono::seconds(*time);
}

PaceJitter defaultJitter() {
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

// Captures a second above this are not spaced at all.
constexpr double kFastestSpacingMs = 1.0;
constexpr double kSlowestSpacingMs = 60000.0;
// A lone refusal from an unspaced host spaces it at most this much.
constexpr double kLoneSlowestMs = 50.0;
// Below the rate the site accepted, each good answer climbs this share back.
constexpr double kClimbShare = 0.05;
// Past that rate the rate climbs one a second for each this many seconds of good answers: a limit
// counted per second is then crossed about every √(2 × this) seconds, each costing its Retry-After.
constexpr double kProbeSeconds = 300.0;
// The good answers that tell the rate the site accepts are counted over at least this long.
constexpr auto kRateWindow = std::chrono::seconds(1);
// Refusals in a row from this many on back off and halve the captures at once. Answers of parallel
// captures arrive in any order, so two refusals of a site that refuses one request in ten may well
// arrive one after the other.
constexpr int kBackOffFrom = 3;
// …when refusals are most of this many latest answers (good, refused or failed).
constexpr std::size_t kRecentAnswers = 16;

}  // namespace

std::string pauseStatusText(long long secondsLeft) {
    if (secondsLeft <= 0) {
        return {};
    }
    return "网站要求暂停" + std::to_string(secondsLeft) + "秒";
}

std::optional<std::chrono::seconds> parseRetryAfter(std::string_view value, PaceTime now) {
    while (!value.empty() && value.front() == ' ') {
        value.remove_prefix(1);
    }
    while (!value.empty() && value.back() == ' ') {
        value.remove_suffix(1);
    }
    if (auto seconds = wholeNumber(value)) {
        return std::min(std::chrono::seconds(*seconds), RETRY_AFTER_CEILING);
    }
    if (value.size() > 9 && value.find_first_not_of("0123456789") == std::string_view::npos) {
        return RETRY_AFTER_CEILING;  // more seconds than an int holds
    }
    auto date = httpDate(value);
    if (!date) {
        return std::nullopt;
    }
    // Capped in whole seconds before anything meets the clock's finer unit.
    const auto nowSeconds = std::chrono::floor<std::chrono::seconds>(now);
    if (*date <= nowSeconds) {
        return std::chrono::seconds(0);
    }
    return std::min<std::chrono::seconds>(*date - nowSeconds, RETRY_AFTER_CEILING);
}

PaceAnswer paceAnswerOfStatus(int status) {
    if (status == 429 || status == 503) {
        return PaceAnswer::Wait;
    }
    if (status >= 200 && status < 300) {
        return PaceAnswer::Good;
    }
    return PaceAnswer::Failed;
}

SitePace::SitePace(PaceLimits limits, PaceNow now, PaceJitter jitter)
    : m_limits(limits), m_now(std::move(now)), m_jitter(jitter ? std::move(jitter) : defaultJitter()) {
    m_limits.minAtOnce = std::max(1, m_limits.minAtOnce);
    m_limits.maxAtOnce = std::max(m_limits.minAtOnce, m_limits.maxAtOnce);
    m_limits.startAtOnce = std::clamp(m_limits.startAtOnce, m_limits.minAtOnce, m_limits.maxAtOnce);
}

void SitePace::learn(const std::string& host, LearnedPace learned) {
    std::lock_guard lock(m_mutex);
    m_learned[host] = learned;
    m_hosts.erase(host);
}

SitePace::Host SitePace::startLocked(const std::string& host) const {
    Host h;
    h.atOnce = m_limits.startAtOnce;
    if (auto l = m_learned.find(host); l != m_learned.end()) {
        if (l->second.atOnce > 0) {
            h.atOnce = std::clamp(l->second.atOnce, m_limits.minAtOnce, m_limits.maxAtOnce);
        }
        h.backOff = l->second.backOff;
        h.spacing = static_cast<double>(l->second.spacing.count());
        h.safeSpacing = h.spacing;
    }
    return h;
}

SitePace::Host SitePace::currentLocked(const std::string& host) const {
    auto it = m_hosts.find(host);
    return it != m_hosts.end() ? it->second : startLocked(host);
}

SitePace::Host& SitePace::hostLocked(const std::string& host) {
    auto it = m_hosts.find(host);
    if (it == m_hosts.end()) {
        it = m_hosts.emplace(host, startLocked(host)).first;
    }
    return it->second;
}

std::chrono::milliseconds SitePace::backOffLocked(const Host& h) {
    using std::chrono::milliseconds;
    const milliseconds first = h.backOff.count() > 0 ? h.backOff : m_limits.firstBackOff;
    // Doubling for each further refusal in a row, kept below the ceiling without overflowing.
    milliseconds base = first;
    for (int i = kBackOffFrom; i < h.refusalsInRow && base < m_limits.maxBackOff; ++i) {
        base *= 2;
    }
    base = std::min(base, m_limits.maxBackOff);
    // Never longer than the host itself said a wait should be.
    if (h.askedMs > 0) {
        base = std::min(base, milliseconds(static_cast<long long>(h.askedMs)));
    }
    // Half fixed, half random: never close to zero, and parallel downloaders spread out.
    const double jitter = std::clamp(m_jitter(), 0.0, 1.0);
    const long long half = base.count() / 2;
    return milliseconds(half + static_cast<long long>(jitter * static_cast<double>(half)));
}

PaceClock::duration SitePace::windowLocked(const Host& h) const {
    const auto spaced = std::chrono::duration_cast<PaceClock::duration>(
        std::chrono::duration<double, std::milli>(4 * h.spacing));
    return std::max<PaceClock::duration>(kRateWindow, spaced);
}

double SitePace::goodRateLocked(Host& h, PaceTime end, PaceClock::duration window) const {
    // Good answers by the time their request was sent: parallel answers come in any order.
    const PaceTime oldest = std::min(end, h.slowed ? h.slowedAt : end) -
                            4 * std::max(window, windowLocked(h)) -
                            std::max<PaceClock::duration>(h.pauseUntil - h.pauseFrom, {});
    while (!h.goods.empty() && h.goods.front() <= oldest) {
        h.goods.pop_front();
    }
    // A pause inside the window is no time the site was asked: the window reaches back past it.
    PaceTime from = end - window;
    if (h.pauseFrom < end && h.pauseUntil > from) {
        from -= std::min(h.pauseUntil, end) - std::max(h.pauseFrom, from);
    }
    const auto inWindow =
        std::count_if(h.goods.begin(), h.goods.end(), [&](PaceTime t) { return t > from && t <= end; });
    return static_cast<double>(inWindow) / std::chrono::duration<double>(window).count();
}

void SitePace::noteAnswerLocked(Host& h, bool refused) {
    h.recent.push_back(refused);
    h.recentRefused += refused;
    if (h.recent.size() > kRecentAnswers) {
        h.recentRefused -= h.recent.front();
        h.recent.pop_front();
    }
}

void SitePace::goodLocked(Host& h, PaceTime now, const Sent& sent) {
    h.refusalsInRow = 0;
    noteAnswerLocked(h, false);
    h.atOnce = std::min<double>(h.atOnce + 1, m_limits.maxAtOnce);
    if (!h.heard) {
        h.heard = true;
        h.quietSince = std::max(h.quietSince, now);
    }
    if (h.spacing > 0) {
        double rate = 1000.0 / h.spacing;
        const double safeRate = h.safeSpacing > 0 ? 1000.0 / h.safeSpacing : 0.0;
        if (safeRate > 0 && rate >= safeRate) {
            // Past what the site accepted: probe gently.
            rate += 1.0 / (kProbeSeconds * rate);
        } else {
            rate *= 1.0 + kClimbShare;
            if (safeRate > 0) {
                rate = std::min(rate, safeRate);
            }
        }
        h.spacing = 1000.0 / rate;
        if (h.spacing < kFastestSpacingMs) {
            h.spacing = 0;
        }
    }
    passedLocked(h, now, sent);
}

void SitePace::passedLocked(Host& h, PaceTime now, const Sent& sent) {
    // Kept in the order sent as far as answers allow: the window is counted, not cut, past the front.
    h.goods.insert(std::upper_bound(h.goods.begin(), h.goods.end(), sent.at), sent.at);
    // Answers to requests sent before the slow-down keep coming in after it: the site took more than
    // the refusal showed, and the pace never stays below what its answers show.
    if (!h.slowed || !sent.before(h.slowedSeq, h.pauseUntil, now)) {
        return;
    }
    // Over the window the slow-down judged, not one its new spacing widened.
    const double goodRate = goodRateLocked(h, sent.ticketed ? h.slowedAt : now, h.slowedWindow);
    if (goodRate <= 0 || 1000.0 / goodRate < kFastestSpacingMs) {
        return;
    }
    if (h.spacing <= 0) {
        // The site said how long to wait before any answer told its rate: the answers to the
        // requests sent before then tell it now.
        if (h.slowedAsked) {
            h.spacing = 1000.0 / goodRate;
            h.safeSpacing = h.spacing;
        }
        return;
    }
    if (goodRate > 1000.0 / h.spacing) {
        h.spacing = 1000.0 / goodRate;
        if (h.safeSpacing > h.spacing) {
            h.safeSpacing = h.spacing;
        }
    }
}

void SitePace::refusedLocked(Host& h, PaceTime now, const Sent& sent,
                             std::optional<std::chrono::seconds> asked) {
    // Answers to requests sent before the pause began count once.
    if (h.paused && sent.before(h.pausedSeq, h.pauseUntil, now)) {
        if (asked) {
            h.pauseUntil = std::max(h.pauseUntil,
                                    now + std::min<std::chrono::milliseconds>(*asked, m_limits.longestPause));
            h.nextStart = std::max(h.nextStart, h.pauseUntil);
            h.quietSince = std::max(h.quietSince, h.pauseUntil);
        }
        return;
    }
    ++h.refusalsInRow;
    noteAnswerLocked(h, true);
    if (asked && asked->count() > 0) {
        h.askedMs =
            static_cast<double>(std::min<std::chrono::milliseconds>(*asked, m_limits.longestPause).count());
    }
    // A site that refuses a share of requests whatever the pace refuses a few now and then, and
    // parallel answers bring three of them one after the other: slowing down would not make them
    // rarer. A site over its limit refuses most of what it is asked.
    const bool inRow =
        h.refusalsInRow >= kBackOffFrom && 2 * h.recentRefused > static_cast<int>(h.recent.size());
    // A lone refusal without Retry-After slows down only after a whole window of answers without a
    // pause: right after a start or a pause the window would tell a rate far below the site's.
    const bool evidence = h.heard && now >= h.quietSince + windowLocked(h);
    if ((asked || inRow || evidence) && (!h.slowed || now >= h.slowedAt + windowLocked(h))) {
        // Down to the rate the good answers show the site takes, never below it. With no good answer
        // to tell a rate the spacing stays: the pause the site asked for, or the back-off, slows it.
        h.slowedWindow = windowLocked(h);
        const double goodRate = goodRateLocked(h, now, h.slowedWindow);
        if (goodRate > 0) {
            double spacing = std::min(std::max(1000.0 / goodRate, h.spacing), kSlowestSpacingMs);
            if (!asked && !inRow) {
                // A lone refusal is the weakest word a site says: at most twice slower for it.
                spacing = std::min(spacing, std::max(2 * h.spacing, kLoneSlowestMs));
            }
            // A site that said how long to wait takes a request after that wait.
            if (h.askedMs > 0) {
                spacing = std::min(spacing, h.askedMs);
            }
            h.spacing = spacing < kFastestSpacingMs ? 0 : spacing;
        }
        if (asked) {
            // What the site said it takes: past it the rate only probes.
            h.safeSpacing = h.spacing;
        }
        h.slowed = true;
        h.slowedAsked = asked.has_value();
        h.slowedAt = now;
        h.slowedSeq = h.issued;
    }
    std::chrono::milliseconds delay{0};
    if (asked) {
        delay = std::min<std::chrono::milliseconds>(*asked, m_limits.longestPause);
    } else if (inRow) {
        delay = backOffLocked(h);
    }
    if (inRow) {
        h.atOnce = std::max<double>(std::floor(h.atOnce / 2), m_limits.minAtOnce);
        if (h.refusalsInRow == kBackOffFrom && h.backOff.count() == 0) {
            h.backOff = m_limits.firstBackOff;
        }
    }
    if (delay.count() > 0) {
        if (h.pauseUntil <= now) {
            h.pauseFrom = now;
        }
        h.paused = true;
        h.pausedSeq = h.issued;
        h.pauseUntil = std::max(h.pauseUntil, now + delay);
        h.nextStart = std::max(h.nextStart, h.pauseUntil);
        h.quietSince = std::max(h.quietSince, h.pauseUntil);
    }
}

void SitePace::record(const std::string& host, PaceAnswer answer, std::string_view retryAfter,
                      std::optional<PaceTicket> ticket) {
    std::lock_guard lock(m_mutex);
    Host& h = hostLocked(host);
    const PaceTime now = m_now();
    const Sent sent = ticket ? Sent{true, ticket->seq, ticket->at} : Sent{false, 0, now};
    switch (answer) {
        case PaceAnswer::Good:
            goodLocked(h, now, sent);
            return;
        case PaceAnswer::Failed:
            // No word on the pace, but an answer the site gave within its rate.
            noteAnswerLocked(h, false);
            passedLocked(h, now, sent);
            return;
        case PaceAnswer::Wait:
        case PaceAnswer::BlockPage:
            if (answer == PaceAnswer::BlockPage) {
                // The site answered: the request passed its rate limit, whatever the page says.
                passedLocked(h, now, sent);
            }
            refusedLocked(h, now, sent, parseRetryAfter(retryAfter, now));
            return;
    }
}

PaceTime SitePace::nextStart(const std::string& host) const {
    std::lock_guard lock(m_mutex);
    return currentLocked(host).nextStart;
}

PaceTicket SitePace::started(const std::string& host) {
    std::lock_guard lock(m_mutex);
    Host& h = hostLocked(host);
    const PaceTime now = m_now();
    if (h.spacing > 0) {
        const auto gap = std::chrono::duration_cast<PaceClock::duration>(
            std::chrono::duration<double, std::milli>(h.spacing));
        // A start the runner let go just before a pause began waits with the pause, not beyond it.
        h.nextStart = std::max(h.nextStart, now + gap);
    }
    return {++h.issued, now};
}

double SitePace::spacingMs(const std::string& host) const {
    std::lock_guard lock(m_mutex);
    return currentLocked(host).spacing;
}

int SitePace::atOnce(const std::string& host) const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(currentLocked(host).atOnce);
}

int SitePace::refusalsInRow(const std::string& host) const {
    std::lock_guard lock(m_mutex);
    return currentLocked(host).refusalsInRow;
}

void SitePace::forgiveRefusals() {
    std::lock_guard lock(m_mutex);
    for (auto& [name, h] : m_hosts) {
        h.refusalsInRow = 0;
    }
}

LearnedPace SitePace::learned(const std::string& host) const {
    std::lock_guard lock(m_mutex);
    const Host h = currentLocked(host);
    // The rate the site said it takes, or the faster one that has worked since.
    const double spacing =
        h.safeSpacing > 0 && h.spacing > 0 ? std::min(h.safeSpacing, h.spacing) : h.spacing;
    return {static_cast<int>(h.atOnce), h.backOff,
            std::chrono::milliseconds(static_cast<long long>(std::ceil(spacing)))};
}

std::optional<PaceTime> SitePace::pausedUntil() const {
    std::lock_guard lock(m_mutex);
    const PaceTime now = m_now();
    std::optional<PaceTime> latest;
    for (const auto& [name, h] : m_hosts) {
        if (h.pauseUntil > now && (!latest || h.pauseUntil > *latest)) {
            latest = h.pauseUntil;
        }
    }
    return latest;
}

long long SitePace::pauseSecondsLeft() const {
    auto until = pausedUntil();
    if (!until) {
        return 0;
    }
    return std::chrono::ceil<std::chrono::seconds>(*until - m_now()).count();
}

std::string SitePace::pauseStatusText() const {
    return tomewick::pauseStatusText(pauseSecondsLeft());
}

}  // namespace tomewick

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

std::optional<PaceTime> httpDate(std::string_view value) {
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
    return PaceTime(std::chrono::sys_days(date)) + std::chrono::seconds(*time);
}

PaceJitter defaultJitter() {
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

// Captures a second above this are not spaced at all.
constexpr double kFastestSpacingMs = 1.0;
constexpr double kSlowestSpacingMs = 60000.0;
// The learned rate is this share of the one that drew a wait.
constexpr double kSafeShare = 0.9;
// Past the learned rate the rate climbs this much slower.
constexpr double kProbeSlowdown = 10.0;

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
        return std::chrono::seconds(*seconds);
    }
    auto date = httpDate(value);
    if (!date) {
        return std::nullopt;
    }
    if (*date <= now) {
        return std::chrono::seconds(0);
    }
    return std::chrono::ceil<std::chrono::seconds>(*date - now);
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

std::chrono::milliseconds SitePace::backOffLocked(Host& h) {
    using std::chrono::milliseconds;
    const milliseconds first = h.backOff.count() > 0 ? h.backOff : m_limits.firstBackOff;
    // Doubling per wait in a row, kept below the ceiling without overflowing.
    milliseconds base = first;
    for (int i = 1; i < h.waitsInRow && base < m_limits.maxBackOff; ++i) {
        base *= 2;
    }
    base = std::min(base, m_limits.maxBackOff);
    if (h.waitsInRow == 1) {
        h.backOff = base;
    }
    // Half fixed, half random: never close to zero, and parallel downloaders spread out.
    const double jitter = std::clamp(m_jitter(), 0.0, 1.0);
    const long long half = base.count() / 2;
    return milliseconds(half + static_cast<long long>(jitter * static_cast<double>(half)));
}

void SitePace::record(const std::string& host, PaceAnswer answer, std::string_view retryAfter) {
    std::lock_guard lock(m_mutex);
    Host& h = hostLocked(host);
    const PaceTime now = m_now();
    switch (answer) {
        case PaceAnswer::Good:
            h.waitsInRow = 0;
            ++h.goodInWindow;
            if (++h.goodInRow >= static_cast<int>(std::ceil(h.atOnce))) {
                h.atOnce = std::min<double>(h.atOnce + 1, m_limits.maxAtOnce);
                h.goodInRow = 0;
            }
            if (h.spacing > 0) {
                // One more a second per second of good answers: 1/rate more per answer.
                double rate = 1000.0 / h.spacing;
                const bool probing = h.safeSpacing > 0 && h.spacing <= h.safeSpacing;
                rate += (probing ? 1.0 / kProbeSlowdown : 1.0) / rate;
                h.spacing = 1000.0 / rate;
                if (h.spacing < kFastestSpacingMs) {
                    h.spacing = 0;
                }
            }
            return;
        case PaceAnswer::Failed:
            return;
        case PaceAnswer::Wait:
        case PaceAnswer::BlockPage:
            break;
    }
    // Answers to requests sent before the pause began lower the rate only once.
    const bool alreadyPaused = now < h.pauseUntil;
    if (!alreadyPaused) {
        h.atOnce = std::max<double>(std::floor(h.atOnce / 2), m_limits.minAtOnce);
        ++h.waitsInRow;
        slowDownLocked(h, now);
    }
    h.goodInRow = 0;
    std::chrono::milliseconds delay{0};
    if (auto asked = parseRetryAfter(retryAfter, now)) {
        delay = std::min<std::chrono::milliseconds>(*asked, m_limits.longestPause);
    } else if (!alreadyPaused) {
        delay = backOffLocked(h);
    }
    h.pauseUntil = std::max(h.pauseUntil, now + delay);
    h.nextStart = std::max(h.nextStart, h.pauseUntil);
    if (!h.estimatePending) {
        h.windowStart = h.pauseUntil;
        h.windowOpen = true;
        h.goodInWindow = 0;
    }
}

void SitePace::slowDownLocked(Host& h, PaceTime now) {
    if (h.spacing <= 0) {
        // Not spaced yet: how many a second went through is known once the answers to the requests
        // under way are in, when the pause ends.
        if (!h.estimatePending) {
            h.estimatePending = true;
            h.windowEnd = now;
        }
        return;
    }
    h.safeSpacing = std::min(h.spacing / kSafeShare, kSlowestSpacingMs);
    h.spacing = std::min(h.spacing * 2, kSlowestSpacingMs);
}

void SitePace::estimateLocked(Host& h, PaceTime now) const {
    const double seconds =
        h.windowOpen ? std::chrono::duration<double>(h.windowEnd - h.windowStart).count() : 0.0;
    const double perSecond = std::max(1.0, h.goodInWindow / std::max(1.0, seconds));
    h.safeSpacing = std::min(1000.0 / perSecond / kSafeShare, kSlowestSpacingMs);
    h.spacing = std::min(2000.0 / perSecond, kSlowestSpacingMs);
    h.estimatePending = false;
    h.windowStart = now;
    h.windowOpen = true;
    h.goodInWindow = 0;
}

PaceTime SitePace::nextStart(const std::string& host) const {
    std::lock_guard lock(m_mutex);
    return currentLocked(host).nextStart;
}

void SitePace::started(const std::string& host) {
    std::lock_guard lock(m_mutex);
    Host& h = hostLocked(host);
    const PaceTime now = m_now();
    if (!h.windowOpen) {
        h.windowStart = now;
        h.windowOpen = true;
    }
    if (h.estimatePending && now >= h.pauseUntil) {
        estimateLocked(h, now);
    }
    if (h.spacing > 0) {
        const auto gap = std::chrono::duration_cast<PaceClock::duration>(
            std::chrono::duration<double, std::milli>(h.spacing));
        h.nextStart = std::max(now, h.nextStart) + gap;
    }
}

double SitePace::spacingMs(const std::string& host) const {
    std::lock_guard lock(m_mutex);
    return currentLocked(host).spacing;
}

int SitePace::atOnce(const std::string& host) const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(currentLocked(host).atOnce);
}

LearnedPace SitePace::learned(const std::string& host) const {
    std::lock_guard lock(m_mutex);
    const Host h = currentLocked(host);
    // The rate that drew the last wait, less a tenth; or the faster one that has worked since.
    double spacing = h.safeSpacing > 0 && h.spacing > 0 ? std::min(h.safeSpacing, h.spacing) : h.spacing;
    if (h.estimatePending) {
        Host estimated = h;
        estimateLocked(estimated, m_now());
        spacing = estimated.safeSpacing;
    }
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

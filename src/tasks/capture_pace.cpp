#include "tasks/capture_pace.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/url.h"
#include "storage/site_pace_store.h"
#include "storage/task_store.h"

namespace tomewick {

namespace {

const std::string kNoHost;

// Each host once, in the order of first appearance.
std::vector<std::string> distinctHosts(const std::vector<std::string>& hosts) {
    std::vector<std::string> seen;
    for (const std::string& host : hosts) {
        if (!host.empty() && std::find(seen.begin(), seen.end(), host) == seen.end()) {
            seen.push_back(host);
        }
    }
    return seen;
}

}  // namespace

std::string paceHostOf(const std::string& url) {
    // Without its port: what is learned about a site is kept per domain.
    std::string host = getDomainFromeUrl(url, 0);
    if (const auto colon = host.rfind(':');
        colon != std::string::npos && host.find(']', colon) == std::string::npos) {
        host.erase(colon);
    }
    return host;
}

CapturePace::CapturePace(RunnerClock clock)
    : m_clock(std::move(clock)), m_pace(std::make_unique<SitePace>()) {}

std::vector<std::string> CapturePace::restart(const ProgramFolder& folder,
                                              const std::vector<std::string>& urls, int threads) {
    m_hosts.clear();
    m_hosts.reserve(urls.size());
    for (const auto& url : urls) {
        m_hosts.push_back(paceHostOf(url));
    }
    PaceLimits limits;
    limits.startAtOnce = threads;
    limits.maxAtOnce = threads;
    m_pace = std::make_unique<SitePace>(limits, m_clock.now ? m_clock.now : PaceNow(PaceClock::now),
                                        m_clock.jitter);
    std::vector<std::string> signatures;
    for (const std::string& host : distinctHosts(m_hosts)) {
        auto record = loadSitePace(folder, host);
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
    return signatures;
}

void CapturePace::save(const ProgramFolder& folder) const {
    for (const std::string& host : distinctHosts(m_hosts)) {
        if (!m_inFlight.count(host)) {
            continue;  // nothing was asked of it in this runner's life
        }
        SitePaceRecord record;
        if (auto stored = loadSitePace(folder, host); stored && *stored) {
            record = **stored;
        }
        const LearnedPace learned = m_pace->learned(host);
        record.domain = host;
        record.threads = learned.atOnce;
        record.delayMs = learned.spacing.count();
        record.updated = localTimeText();
        if (auto s = saveSitePace(folder, record); !s) {
            logLine("saveSitePace: " + s.error());
        }
    }
}

const std::string& CapturePace::host(std::size_t row) const {
    return row < m_hosts.size() ? m_hosts[row] : kNoHost;
}

PaceTime CapturePace::now() const {
    return m_clock.now ? m_clock.now() : PaceClock::now();
}

bool CapturePace::hasRoom(std::size_t row) const {
    if (row >= m_hosts.size()) {
        return true;
    }
    auto it = m_inFlight.find(m_hosts[row]);
    return it == m_inFlight.end() || it->second < m_pace->atOnce(m_hosts[row]);
}

void CapturePace::submitted(std::size_t row) {
    if (row < m_hosts.size()) {
        ++m_inFlight[m_hosts[row]];
    }
}

void CapturePace::answered(std::size_t row) {
    if (row < m_hosts.size()) {
        --m_inFlight[m_hosts[row]];
    }
}

void CapturePace::record(const std::string& host, PaceAnswer answer, std::string_view retryAfter,
                         std::optional<PaceTicket> sent) {
    m_pace->record(host, answer, retryAfter, sent);
}

std::optional<PauseEvent> CapturePace::shown(std::size_t row, long long secondsLeft) {
    if (secondsLeft == m_pauseShown) {
        return std::nullopt;
    }
    m_pauseShown = secondsLeft;
    return PauseEvent{host(row), secondsLeft, pauseStatusText(secondsLeft)};
}

void CapturePace::beginPass() {
    m_paused = {};
    m_pace->forgiveRefusals();
}

CapturePace::Step CapturePace::step(std::size_t row) {
    Step step;
    if (row >= m_hosts.size()) {
        step.go = true;
        return step;
    }
    const std::string& h = m_hosts[row];
    const int refusals = m_pace->refusalsInRow(h);
    if (refusals >= PACE_GIVE_UP_REFUSALS || m_paused >= PACE_PASS_PAUSE_CAP) {
        step.event = shown(row, 0);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_paused).count();
        step.giveUp = "网站持续拒绝访问，已停止本次下载（" + h + "连续拒绝" + std::to_string(refusals) +
                      "次，本次共暂停" + std::to_string(seconds) + "秒）";
        return step;
    }
    const PaceTime now = this->now();
    const auto paused = m_pace->pausedUntil();
    // The wait told is the one applied: the pause, or the spacing when that ends later.
    const PaceTime until = std::max(paused && *paused > now ? *paused : now, m_pace->nextStart(h));
    if (until > now) {
        const auto left = until - now;
        if ((paused && *paused > now) || left >= std::chrono::seconds(1)) {
            step.event = shown(row, std::chrono::ceil<std::chrono::seconds>(left).count());
            // Wakes at each whole second left so the countdown moves one by one.
            const auto toNextSecond = left - std::chrono::floor<std::chrono::seconds>(left);
            step.wait = toNextSecond > PaceClock::duration::zero()
                            ? toNextSecond
                            : PaceClock::duration(std::chrono::seconds(1));
            if (paused && *paused > now) {
                m_paused += step.wait;  // the pace's own spacing is no pause
            }
        } else {
            step.event = shown(row, 0);
            step.wait = left;
        }
        return step;
    }
    step.event = shown(row, 0);
    step.ticket = m_pace->started(h);
    step.go = true;
    return step;
}

std::optional<PauseEvent> CapturePace::stopped(std::size_t row) {
    return shown(row, 0);
}

}  // namespace tomewick

#include "tasks/capture_pace.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/ascii.h"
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
    std::string host = getDomainFromeUrl(url, 0);
    host.erase(std::min(host.size(), host.find_first_of("?#")));
    if (const auto at = host.rfind('@'); at != std::string::npos) {
        host.erase(0, at + 1);  // user information is no part of the site
    }
    int port = startsWithNoCase(url, "https://") ? 443 : 80;
    if (const auto colon = host.rfind(':');
        colon != std::string::npos && host.find(']', colon) == std::string::npos) {
        const std::string digits = host.substr(colon + 1);
        host.erase(colon);
        if (!digits.empty() && digits.size() <= 5 &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            port = std::stoi(digits);
        }
    }
    if (host.empty()) {
        return {};
    }
    return lowerAscii(host) + ":" + std::to_string(port);
}

PaceSite paceSiteOf(std::string_view key) {
    PaceSite site;
    const auto colon = key.rfind(':');
    if (colon == std::string_view::npos) {
        site.host = std::string(key);
        return site;
    }
    site.host = std::string(key.substr(0, colon));
    const std::string_view digits = key.substr(colon + 1);
    std::from_chars(digits.data(), digits.data() + digits.size(), site.port);
    return site;
}

std::string paceInUseText(const std::vector<PaceInUse>& sites, bool polite, int threads) {
    if (!polite) {
        return "礼貌捕获已关闭：按线程设置同时下载" + std::to_string(threads) + "章";
    }
    if (sites.empty()) {
        return "网站节奏：按线程设置同时下载" + std::to_string(threads) + "章";
    }
    constexpr std::size_t kShown = 2;
    std::string text;
    for (std::size_t i = 0; i < sites.size() && i < kShown; ++i) {
        const PaceInUse& p = sites[i];
        text += (i == 0 ? "网站节奏 " : "；") + p.site + "：同时" + std::to_string(p.atOnce) + "章";
        text += p.atOnce < p.threads ? "（线程设置" + std::to_string(p.threads) + "）" : "（线程设置）";
        if (p.spacingMs > 0) {
            text += "，每章间隔" + std::to_string(p.spacingMs) + "毫秒";
        }
        if (p.learned) {
            text += "，沿用上次学得的节奏";
        }
    }
    if (sites.size() > kShown) {
        text += "；另有" + std::to_string(sites.size() - kShown) + "个网站";
    }
    return text;
}

Result<std::vector<std::string>> forgetSitePaces(const ProgramFolder& folder,
                                                 const std::vector<std::string>& urls) {
    std::vector<std::string> hosts;
    hosts.reserve(urls.size());
    for (const auto& url : urls) {
        hosts.push_back(paceHostOf(url));
    }
    std::vector<std::string> forgotten;
    for (const std::string& key : distinctHosts(hosts)) {
        const PaceSite site = paceSiteOf(key);
        auto forgot = forgetSitePace(folder, site.host, site.port);
        if (!forgot) {
            return Result<std::vector<std::string>>::failure(forgot.error());
        }
        if (*forgot) {
            forgotten.push_back(key);
        }
    }
    return forgotten;
}

CapturePace::CapturePace(RunnerClock clock)
    : m_clock(std::move(clock)), m_pace(std::make_unique<SitePace>()) {}

std::vector<std::string> CapturePace::restart(const ProgramFolder& folder,
                                              const std::vector<std::string>& urls, int threads) {
    m_hosts.clear();
    m_hosts.reserve(urls.size());
    m_learnedSites.clear();
    m_threads = std::max(1, threads);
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
        const PaceSite site = paceSiteOf(host);
        auto record = loadSitePace(folder, site.host, site.port);
        if (!record) {
            logLine("loadSitePace: " + record.error());
            continue;
        }
        if (!*record) {
            continue;
        }
        const SitePaceRecord& r = **record;
        if (r.threads > 0 || r.delayMs > 0) {
            m_learnedSites.push_back(host);
        }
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
        const PaceSite site = paceSiteOf(host);
        SitePaceRecord record;
        if (auto stored = loadSitePace(folder, site.host, site.port); stored && *stored) {
            record = **stored;
        }
        const LearnedPace learned = m_pace->learned(host);
        record.host = site.host;
        record.port = site.port;
        // At Thread the site held us to nothing: a later, higher setting is not to be overridden.
        record.threads = learned.atOnce < m_threads ? learned.atOnce : 0;
        record.delayMs = learned.spacing.count();
        record.updated = localTimeText();
        if (auto s = saveSitePace(folder, record); !s) {
            logLine("saveSitePace: " + s.error());
        }
    }
}

std::vector<PaceInUse> CapturePace::inUse() const {
    std::vector<PaceInUse> sites;
    for (const std::string& host : distinctHosts(m_hosts)) {
        PaceInUse p;
        p.site = host;
        p.threads = m_threads;
        p.atOnce = std::min(m_pace->atOnce(host), m_threads);
        p.spacingMs = static_cast<long long>(std::ceil(m_pace->spacingMs(host)));
        p.learned = std::find(m_learnedSites.begin(), m_learnedSites.end(), host) != m_learnedSites.end();
        sites.push_back(std::move(p));
    }
    return sites;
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

bool CapturePace::unhindered(std::size_t row) const {
    if (row >= m_hosts.size()) {
        return true;
    }
    const std::string& h = m_hosts[row];
    return m_pace->atOnce(h) >= m_threads && m_pace->spacingMs(h) <= 0 && m_pace->refusalsInRow(h) == 0 &&
           !m_pace->pausedUntil();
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

#pragma once

// A clock that moves only when something sleeps on it, for the capture pace: tests and benchmarks
// see minutes of Retry-After and spacing pass at once. The demo site can read the same time.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "demo_site/demo_site.h"
#include "tasks/capture_runner.h"

namespace tomewick::test {

class VirtualClock {
public:
    PaceTime now() const { return PaceTime(std::chrono::nanoseconds(m_ns.load())); }
    std::chrono::steady_clock::time_point steadyNow() const {
        return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(m_ns.load()));
    }
    void sleep(std::chrono::milliseconds ms) {
        m_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(ms).count();
        m_slept += ms.count();
    }
    long long sleptMs() const { return m_slept.load(); }

    // The runner's clock over this one (no jitter: the same run every time).
    RunnerClock runnerClock() {
        return {[this] { return now(); }, [this](std::chrono::milliseconds ms) { sleep(ms); },
                [] { return 0.5; }};
    }

    // The runner on this clock against `site` reading the same clock. The clock moves only when the
    // runner sleeps; so that a request reaches the site at the time it was handed out, as on a real
    // clock, a sleep first waits until the requests of every capture begun have reached the site.
    void drive(RunnerConfig& config, const demo::DemoSite& site) {
        auto invoked = std::make_shared<std::atomic<int>>(0);
        const int before = site.requestCount();
        config.clock = runnerClock();
        config.clock.sleep = [this, &site, invoked, before](std::chrono::milliseconds ms) {
            while (site.requestCount() - before < invoked->load()) {
                std::this_thread::yield();
            }
            sleep(ms);
        };
        config.capture = [invoked](const std::string& url, const CaptureRequest& request, int timeout,
                                   int tries, const ChapterGate& gate, CaptureAnswer& answer) {
            ++*invoked;
            return captureCheckedChapter(url, request, timeout, tries, gate, answer);
        };
    }

private:
    // Starts at a whole second, as a real clock might be anywhere.
    std::atomic<long long> m_ns{1'700'000'000'000'000'000LL};
    std::atomic<long long> m_slept{0};
};

}  // namespace tomewick::test

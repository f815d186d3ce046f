#pragma once

// Pages loaded in headless Chromium and handed on as the document its scripts leave: one browser a
// task, a tab a page (at most `tabs` at once), each page waited for until its network has been idle
// for half a second (Chromium's networkIdle) or INT_RENDER_SETTLE_MS after its load, whichever comes
// first. The request settings (User-Agent, Referer, headers, cookies, proxy) are the task's.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/browser_process.h"
#include "engine/fetch.h"

namespace tomewick {

// Longest wait for a loaded page's scripts to settle; a page still busy then is taken as it stands.
inline constexpr int INT_RENDER_SETTLE_MS = 5000;

struct RenderOptions {
    std::filesystem::path browser{std::string(STR_BROWSER_PATH)};
    int tabs = 1;  // pages rendered at once (the task's Thread)
    RequestProfile profile;
};

class PageRenderer {
public:
    explicit PageRenderer(RenderOptions options);
    ~PageRenderer();  // closes the browser
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    // Starts the browser (once; later calls give the first answer). Fails with what to install when
    // the browser is missing.
    Status start();
    // The rendered page: status of its document, final address, the DOM as HTML (UTF-8). Fails when
    // the page did not load within `timeoutSeconds` or the browser went; `cookies` (may be null) are
    // sent and take what the page set.
    Result<HttpResponse> render(const std::string& url, const std::string& referer, CookieJar* cookies,
                                int timeoutSeconds);
    // The browser's process (0 when none): for the memory figures and the tests.
    pid_t browserPid() const { return m_process.pid(); }
    void close();

private:
    struct Waiter;
    using Json = std::string;

    void readLoop();
    // Sends a command (with sessionId when not empty) and waits for its answer's "result" as JSON text.
    Result<Json> call(const std::string& method, const std::string& paramsJson, const std::string& session,
                      int timeoutMs);
    // The next event of the session, or nothing when none came in time.
    std::optional<Json> nextEvent(const std::string& session, int timeoutMs);

    RenderOptions m_options;
    BrowserProcess m_process;
    std::optional<Status> m_started;
    std::mutex m_startMutex;
    std::thread m_reader;
    std::atomic<bool> m_closed{false};  // close() was called
    std::atomic<bool> m_gone{false};    // the browser's pipe closed
    bool ended() const { return m_closed.load() || m_gone.load(); }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::int64_t m_nextId = 1;
    std::map<std::int64_t, std::optional<Json>> m_answers;  // by command id, set when answered
    std::map<std::string, std::deque<Json>> m_events;       // by session id
    int m_freeTabs = 1;
};

// The task's browser when its profile renders any page; none otherwise. The browser starts with the
// first page it is asked for.
std::shared_ptr<PageRenderer> rendererFor(const RequestProfile& profile, int tabs);

// getHtmlRequests for a page the context renders: `attempts` tries, the page's bytes taken from the
// limits' budget; a missing browser fails at once with what to install (in limits.refusal).
std::optional<HttpResponse> renderedPage(const FetchContext& context, const std::string& url, int timeout,
                                         int attempts, const FetchLimits& limits);

}  // namespace tomewick

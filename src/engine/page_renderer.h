#pragma once

// Pages loaded in headless Chromium and handed on as the document its scripts leave: one browser a
// task, a tab a page (at most `tabs` at once), each page waited for until its network has been idle
// for half a second (Chromium's networkIdle) or INT_RENDER_SETTLE_MS after its load, whichever comes
// first. The request settings (User-Agent, Referer, headers, cookies, proxy) are the task's.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/browser_process.h"
#include "engine/devtools_browser.h"
#include "engine/fetch.h"

namespace tomewick {

// Longest wait for a loaded page's scripts to settle; a page still busy then is taken as it stands.
inline constexpr int INT_RENDER_SETTLE_MS = 5000;

struct RenderOptions {
    std::filesystem::path browser = browserProgram();
    int tabs = 1;  // pages rendered at once (the task's Thread)
    RequestProfile profile;
};

// A browser that dies is started again for the next page, at most this many times a task; after
// that the pages left fail with browserGaveUpText().
inline constexpr int INT_BROWSER_DEATHS = 3;
std::string browserGaveUpText();

class PageRenderer {
public:
    explicit PageRenderer(RenderOptions options);
    ~PageRenderer();  // closes the browser
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    // Starts the browser when none runs (again after it died). Fails with what to install when the
    // browser is missing, or with browserGaveUpText() once it has died too often.
    Status start();
    // The rendered page: status of its document, final address, the DOM as HTML (UTF-8). Fails when
    // the page did not load within `timeoutSeconds` or no browser can render it; a browser that dies
    // while it renders the page is replaced and the page rendered again. `cookies` (may be null) are
    // sent and take what the page set.
    Result<HttpResponse> render(const std::string& url, const std::string& referer, CookieJar* cookies,
                                int timeoutSeconds);
    // The running browser's process (0 when none): for the memory figures and the tests.
    pid_t browserPid() const;
    // Browsers started so far (1 until one died).
    int browserStarts() const;
    // Ends the running browser at the end of a run, without counting it as a death; the next page
    // starts another, and a browser that gave up is tried again.
    void release();
    void close();

private:
    // The running browser, started when there is none; null with the reason when none can run.
    std::shared_ptr<DevToolsBrowser> browser(Status& why);
    Result<HttpResponse> renderIn(DevToolsBrowser& browser, const std::string& url,
                                  const std::string& referer, CookieJar* cookies, int timeoutSeconds);

    RenderOptions m_options;
    mutable std::mutex m_startMutex;
    std::shared_ptr<DevToolsBrowser> m_browser;
    std::optional<Status> m_failed;  // no browser will run: missing, or died too often
    int m_starts = 0;
    int m_deaths = 0;
    std::atomic<bool> m_closed{false};

    std::mutex m_tabMutex;
    std::condition_variable m_tabFreed;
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

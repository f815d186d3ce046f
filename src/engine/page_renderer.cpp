#include "engine/page_renderer.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "engine/cookie_jar.h"
#include "engine/log.h"
#include "engine/memory_budget.h"

namespace tomewick {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

int msLeft(Clock::time_point until) {
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count()));
}

std::string chromeProxy(const std::string& proxy) {
    // Chromium knows socks5:// and resolves names through the proxy itself.
    if (proxy.rfind("socks5h://", 0) == 0) {
        return "socks5://" + proxy.substr(10);
    }
    return proxy;
}

json cookieParams(const Cookie& c) {
    std::string domain = c.domain;
    json cookie = {{"name", c.name}, {"value", c.value},   {"domain", domain},
                   {"path", c.path}, {"secure", c.secure}, {"httpOnly", c.httpOnly}};
    if (c.expires > 0) {
        cookie["expires"] = c.expires;
    }
    return cookie;
}

Cookie cookieOf(const json& c) {
    Cookie cookie;
    cookie.domain = c.value("domain", "");
    cookie.includeSubdomains = !cookie.domain.empty() && cookie.domain.front() == '.';
    cookie.path = c.value("path", "/");
    cookie.secure = c.value("secure", false);
    cookie.httpOnly = c.value("httpOnly", false);
    const double expires = c.value("expires", -1.0);
    cookie.expires = expires > 0 ? static_cast<std::int64_t>(expires) : 0;
    cookie.name = c.value("name", "");
    cookie.value = c.value("value", "");
    return cookie;
}

}  // namespace

std::string browserGaveUpText() {
    return "浏览器在本任务中已意外退出 " + std::to_string(INT_BROWSER_DEATHS) + " 次，其余页面不再渲染";
}

PageRenderer::PageRenderer(RenderOptions options) : m_options(std::move(options)) {
    m_freeTabs = std::max(1, m_options.tabs);
}

PageRenderer::~PageRenderer() {
    close();
}

Status PageRenderer::start() {
    Status why = success();
    return browser(why) ? success() : why;
}

std::shared_ptr<DevToolsBrowser> PageRenderer::browser(Status& why) {
    std::lock_guard lock(m_startMutex);
    if (m_closed) {
        why = Status::failure("浏览器已关闭");
        return nullptr;
    }
    if (m_failed) {
        why = *m_failed;
        return nullptr;
    }
    if (m_browser && !m_browser->gone()) {
        return m_browser;
    }
    if (m_browser) {
        // It died: reaped (with what it started) before another one starts.
        logLine("browser " + std::to_string(m_browser->pid()) + " ended unexpectedly");
        m_browser->stop();
        m_browser.reset();
        ++m_deaths;
    }
    if (m_deaths >= INT_BROWSER_DEATHS) {
        m_failed = Status::failure(browserGaveUpText());
        why = *m_failed;
        return nullptr;
    }
    std::vector<std::string> args;
    if (!m_options.profile.proxy.empty()) {
        args.push_back("--proxy-server=" + chromeProxy(m_options.profile.proxy));
        // Chromium would go around the proxy for the machine itself; a page on 127.0.0.1 is a page too.
        args.emplace_back("--proxy-bypass-list=<-loopback>");
    }
    auto started = std::make_shared<DevToolsBrowser>();
    ++m_starts;
    if (Status up = started->start(m_options.browser, args); !up) {
        if (up.error() == browserMissingText()) {
            m_failed = up;
        } else {
            ++m_deaths;
        }
        why = up;
        return nullptr;
    }
    m_browser = std::move(started);
    return m_browser;
}

pid_t PageRenderer::browserPid() const {
    std::lock_guard lock(m_startMutex);
    return m_browser && !m_browser->gone() ? m_browser->pid() : 0;
}

int PageRenderer::browserStarts() const {
    std::lock_guard lock(m_startMutex);
    return m_starts;
}

void PageRenderer::release() {
    std::shared_ptr<DevToolsBrowser> running;
    {
        std::lock_guard lock(m_startMutex);
        running = std::move(m_browser);
        m_deaths = 0;
        if (m_failed && m_failed->error() == browserGaveUpText()) {
            m_failed.reset();
        }
    }
    if (running) {
        running->stop();
    }
}

void PageRenderer::close() {
    std::shared_ptr<DevToolsBrowser> running;
    {
        std::lock_guard lock(m_startMutex);
        if (m_closed.exchange(true)) {
            return;
        }
        running = std::move(m_browser);
    }
    {
        std::lock_guard lock(m_tabMutex);
        m_tabFreed.notify_all();
    }
    if (running) {
        running->stop();
    }
}

Result<HttpResponse> PageRenderer::render(const std::string& url, const std::string& referer,
                                          CookieJar* cookies, int timeoutSeconds) {
    using R = Result<HttpResponse>;
    // A tab for this page, when one of the task's is free.
    {
        std::unique_lock lock(m_tabMutex);
        m_tabFreed.wait(lock, [&] { return m_freeTabs > 0 || m_closed.load(); });
        if (m_closed) {
            return R::failure("浏览器已关闭");
        }
        --m_freeTabs;
    }
    struct TabRelease {
        PageRenderer* self;
        ~TabRelease() {
            std::lock_guard lock(self->m_tabMutex);
            ++self->m_freeTabs;
            self->m_tabFreed.notify_all();
        }
    } release{this};
    // Each round either renders the page, or finds its browser dead and counts that death when the
    // next one starts; the deaths are bounded, so this ends.
    while (true) {
        Status why = success();
        std::shared_ptr<DevToolsBrowser> running = browser(why);
        if (!running) {
            return R::failure(why.error());
        }
        R page = renderIn(*running, url, referer, cookies, timeoutSeconds);
        if (page || !running->gone() || m_closed) {
            return page;
        }
        logLine("render " + url + ": the browser ended while rendering, again in another one");
    }
}

Result<HttpResponse> PageRenderer::renderIn(DevToolsBrowser& browser, const std::string& url,
                                            const std::string& referer, CookieJar* cookies,
                                            int timeoutSeconds) {
    using R = Result<HttpResponse>;
    const int callMs = 10000;
    auto target = browser.call("Target.createTarget", R"({"url":"about:blank"})", "", callMs);
    if (!target) {
        return R::failure(target.error());
    }
    const std::string targetId = json::parse(*target).value("targetId", "");
    struct TabClose {
        DevToolsBrowser* self;
        std::string id;
        // Closing the tab is best effort: a destructor must not throw.
        ~TabClose() {
            try {
                static_cast<void>(self->call("Target.closeTarget", json{{"targetId", id}}.dump(), "", 5000));
            } catch (...) {
            }
        }
    } tabClose{&browser, targetId};
    auto attached = browser.call("Target.attachToTarget",
                                 json{{"targetId", targetId}, {"flatten", true}}.dump(), "", callMs);
    if (!attached) {
        return R::failure(attached.error());
    }
    const std::string session = json::parse(*attached).value("sessionId", "");
    browser.openSession(session);
    struct EventsDrop {
        DevToolsBrowser* self;
        std::string session;
        ~EventsDrop() { self->dropSession(session); }
    } eventsDrop{&browser, session};

    const RequestProfile& profile = m_options.profile;
    for (const char* method : {"Page.enable", "Network.enable"}) {
        if (auto done = browser.call(method, "{}", session, callMs); !done) {
            return R::failure(done.error());
        }
    }
    static_cast<void>(browser.call("Page.setLifecycleEventsEnabled", R"({"enabled":true})", session, callMs));
    if (!profile.userAgent.empty()) {
        static_cast<void>(browser.call("Network.setUserAgentOverride",
                                       json{{"userAgent", profile.userAgent}}.dump(), session, callMs));
    }
    if (!profile.headers.empty()) {
        json headers = json::object();
        for (const RequestHeader& h : profile.headers) {
            headers[h.name] = h.value;
        }
        static_cast<void>(
            browser.call("Network.setExtraHTTPHeaders", json{{"headers", headers}}.dump(), session, callMs));
    }
    if (cookies && cookies->size() > 0) {
        json list = json::array();
        for (const Cookie& c : cookies->cookies()) {
            list.push_back(cookieParams(c));
        }
        static_cast<void>(
            browser.call("Network.setCookies", json{{"cookies", list}}.dump(), session, callMs));
    }

    json navigate = {{"url", url}};
    if (!referer.empty()) {
        navigate["referrer"] = referer;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(std::max(timeoutSeconds, 1));
    auto navigated = browser.call("Page.navigate", navigate.dump(), session, msLeft(deadline));
    if (!navigated) {
        return R::failure(navigated.error());
    }
    const json nav = json::parse(*navigated);
    if (nav.contains("errorText") && !nav["errorText"].get<std::string>().empty()) {
        return R::failure("页面未能打开：" + nav["errorText"].get<std::string>());
    }
    const std::string frameId = nav.value("frameId", "");
    const std::string loaderId = nav.value("loaderId", "");

    long status = 0;
    bool loaded = false;
    bool idle = false;
    std::optional<Clock::time_point> settleBy;
    while (!idle) {
        const auto until = settleBy ? std::min(*settleBy, deadline) : deadline;
        const int left = msLeft(until);
        if (left == 0) {
            break;
        }
        auto event = browser.nextEvent(session, left);
        if (!event) {
            if (browser.gone()) {
                return R::failure("浏览器已关闭");
            }
            continue;
        }
        const json e = json::parse(*event, nullptr, false);
        const std::string method = e.value("method", "");
        const json params = e.value("params", json::object());
        if (method == "Network.responseReceived" && params.value("type", "") == "Document" &&
            (params.value("requestId", "") == loaderId || status == 0)) {
            status = params["response"].value("status", 0L);
        } else if (method == "Page.lifecycleEvent" && params.value("frameId", "") == frameId &&
                   (loaderId.empty() || params.value("loaderId", "") == loaderId)) {
            const std::string name = params.value("name", "");
            if (name == "load" && !loaded) {
                loaded = true;
                settleBy = Clock::now() + std::chrono::milliseconds(INT_RENDER_SETTLE_MS);
            } else if (name == "networkIdle" && loaded) {
                idle = true;
            }
        }
    }
    if (!loaded) {
        return R::failure("页面在 " + std::to_string(timeoutSeconds) + " 秒内未能载入");
    }
    auto evaluated = browser.call("Runtime.evaluate",
                                  json{{"expression",
                                        "JSON.stringify([location.href, document.documentElement ? "
                                        "document.documentElement.outerHTML : ''])"},
                                       {"returnByValue", true}}
                                      .dump(),
                                  session, callMs);
    if (!evaluated) {
        return R::failure(evaluated.error());
    }
    const json value =
        json::parse(json::parse(*evaluated)["result"].value("value", std::string("[]")), nullptr, false);
    if (!value.is_array() || value.size() != 2) {
        return R::failure("未能读取渲染后的页面");
    }
    if (cookies) {
        if (auto got = browser.call("Network.getCookies", "{}", session, callMs)) {
            std::vector<std::string> lines;
            for (const json& c : json::parse(*got).value("cookies", json::array())) {
                lines.push_back(cookieLine(cookieOf(c)));
            }
            cookies->merge(lines);
        }
    }
    HttpResponse response;
    response.status = status == 0 ? 200 : status;
    response.url = value[0].get<std::string>();
    response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    response.body = "<!DOCTYPE html>\n" + value[1].get<std::string>();
    return response;
}

std::shared_ptr<PageRenderer> rendererFor(const RequestProfile& profile, int tabs) {
    if (profile.render == RENDER_NONE) {
        return nullptr;
    }
    RenderOptions options;
    options.tabs = tabs;
    options.profile = profile;
    return std::make_shared<PageRenderer>(std::move(options));
}

std::optional<HttpResponse> renderedPage(const FetchContext& context, const std::string& url, int timeout,
                                         int attempts, const FetchLimits& limits) {
    const std::string referer = refererFor(context.profile, url, context.contentsUrl);
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (fetchCancelled()) {
            break;
        }
        // The page's scripts get as long as one whole fetch attempt may take.
        auto page = context.renderer->render(url, referer, context.cookies.get(),
                                             timeout * INT_ATTEMPT_DEADLINE_FACTOR);
        if (page) {
            if (page->body.size() > limits.maxBodyBytes ||
                (limits.hold && !limits.hold->reserve(limits.holdBase + page->body.size()))) {
                if (limits.refusal) {
                    *limits.refusal = "内存预算不足，页面未读取（同时读取的页面过多或过大）";
                }
                return std::nullopt;
            }
            return std::move(*page);
        }
        logLine("render " + url + ": attempt " + std::to_string(attempt) + " of " + std::to_string(attempts) +
                " failed: " + page.error());
        // No browser will come for another attempt: said once, not tried again.
        if (page.error() == browserMissingText() || page.error() == browserGaveUpText()) {
            if (limits.refusal) {
                *limits.refusal = page.error();
            }
            break;
        }
    }
    return std::nullopt;
}

}  // namespace tomewick

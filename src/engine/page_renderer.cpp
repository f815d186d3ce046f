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

PageRenderer::PageRenderer(RenderOptions options) : m_options(std::move(options)) {
    m_freeTabs = std::max(1, m_options.tabs);
}

PageRenderer::~PageRenderer() {
    close();
}

Status PageRenderer::start() {
    std::lock_guard lock(m_startMutex);
    if (m_started) {
        return *m_started;
    }
    if (m_closed) {
        return Status::failure("浏览器已关闭");
    }
    std::vector<std::string> args;
    if (!m_options.profile.proxy.empty()) {
        args.push_back("--proxy-server=" + chromeProxy(m_options.profile.proxy));
        // Chromium would go around the proxy for the machine itself; a page on 127.0.0.1 is a page too.
        args.emplace_back("--proxy-bypass-list=<-loopback>");
    }
    Status started = m_process.start(m_options.browser, args);
    if (started) {
        m_reader = std::thread([this] { readLoop(); });
        // The browser answers once it is up; a browser that cannot start says so here.
        auto version = call("Browser.getVersion", "{}", "", 30000);
        if (!version) {
            started = Status::failure("浏览器未能启动：" + version.error());
        }
    }
    m_started = started;
    return started;
}

void PageRenderer::close() {
    if (m_closed.exchange(true)) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }
    // The reader sees the browser go (or the flag) and ends before the process is ended and its pipe closed.
    m_process.closeInput();
    if (m_reader.joinable()) {
        m_reader.join();
    }
    m_process.stop();
}

void PageRenderer::readLoop() {
    while (true) {
        bool closed = false;
        std::string message = m_process.receive(200, closed);
        if (closed) {
            break;
        }
        if (message.empty()) {
            if (m_closed) {
                break;
            }
            continue;
        }
        json parsed = json::parse(message, nullptr, false);
        if (parsed.is_discarded()) {
            continue;
        }
        std::lock_guard lock(m_mutex);
        if (parsed.contains("id")) {
            const std::int64_t id = parsed["id"].get<std::int64_t>();
            auto it = m_answers.find(id);
            if (it != m_answers.end()) {
                it->second = std::move(message);
            }
        } else if (parsed.contains("method")) {
            const std::string session = parsed.value("sessionId", "");
            if (!session.empty()) {
                auto it = m_events.find(session);
                if (it != m_events.end()) {
                    it->second.push_back(std::move(message));
                }
            }
        }
        m_changed.notify_all();
    }
    std::lock_guard lock(m_mutex);
    m_gone = true;
    m_changed.notify_all();
}

Result<PageRenderer::Json> PageRenderer::call(const std::string& method, const std::string& paramsJson,
                                              const std::string& session, int timeoutMs) {
    std::int64_t id = 0;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextId++;
        m_answers[id] = std::nullopt;
    }
    std::string message =
        "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + paramsJson;
    if (!session.empty()) {
        message += ",\"sessionId\":\"" + session + "\"";
    }
    message += "}";
    if (!m_process.send(message)) {
        std::lock_guard lock(m_mutex);
        m_answers.erase(id);
        return Result<Json>::failure("浏览器已关闭");
    }
    std::unique_lock lock(m_mutex);
    const bool answered = m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                             [&] { return m_answers[id].has_value() || ended(); });
    std::optional<Json> answer = std::move(m_answers[id]);
    m_answers.erase(id);
    if (!answered || !answer) {
        return Result<Json>::failure(ended() ? "浏览器已关闭" : method + " 无回应");
    }
    lock.unlock();
    json parsed = json::parse(*answer, nullptr, false);
    if (parsed.contains("error")) {
        return Result<Json>::failure(parsed["error"].value("message", std::string("error")));
    }
    return parsed.value("result", json::object()).dump();
}

std::optional<PageRenderer::Json> PageRenderer::nextEvent(const std::string& session, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    auto& queue = m_events[session];
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !queue.empty() || ended(); });
    if (queue.empty()) {
        return std::nullopt;
    }
    Json event = std::move(queue.front());
    queue.pop_front();
    return event;
}

Result<HttpResponse> PageRenderer::render(const std::string& url, const std::string& referer,
                                          CookieJar* cookies, int timeoutSeconds) {
    using R = Result<HttpResponse>;
    if (Status started = start(); !started) {
        return R::failure(started.error());
    }
    // A tab for this page, when one of the task's is free.
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_freeTabs > 0 || ended(); });
        if (ended()) {
            return R::failure("浏览器已关闭");
        }
        --m_freeTabs;
    }
    struct TabRelease {
        PageRenderer* self;
        ~TabRelease() {
            std::lock_guard lock(self->m_mutex);
            ++self->m_freeTabs;
            self->m_changed.notify_all();
        }
    } release{this};

    const int callMs = 10000;
    auto target = call("Target.createTarget", R"({"url":"about:blank"})", "", callMs);
    if (!target) {
        return R::failure(target.error());
    }
    const std::string targetId = json::parse(*target).value("targetId", "");
    struct TabClose {
        PageRenderer* self;
        std::string id;
        ~TabClose() {
            static_cast<void>(self->call("Target.closeTarget", json{{"targetId", id}}.dump(), "", 5000));
        }
    } tabClose{this, targetId};
    auto attached =
        call("Target.attachToTarget", json{{"targetId", targetId}, {"flatten", true}}.dump(), "", callMs);
    if (!attached) {
        return R::failure(attached.error());
    }
    const std::string session = json::parse(*attached).value("sessionId", "");
    {
        std::lock_guard lock(m_mutex);
        m_events[session];
    }
    struct EventsDrop {
        PageRenderer* self;
        std::string session;
        ~EventsDrop() {
            std::lock_guard lock(self->m_mutex);
            self->m_events.erase(session);
        }
    } eventsDrop{this, session};

    const RequestProfile& profile = m_options.profile;
    for (const char* method : {"Page.enable", "Network.enable"}) {
        if (auto done = call(method, "{}", session, callMs); !done) {
            return R::failure(done.error());
        }
    }
    static_cast<void>(call("Page.setLifecycleEventsEnabled", R"({"enabled":true})", session, callMs));
    if (!profile.userAgent.empty()) {
        static_cast<void>(call("Network.setUserAgentOverride", json{{"userAgent", profile.userAgent}}.dump(),
                               session, callMs));
    }
    if (!profile.headers.empty()) {
        json headers = json::object();
        for (const RequestHeader& h : profile.headers) {
            headers[h.name] = h.value;
        }
        static_cast<void>(
            call("Network.setExtraHTTPHeaders", json{{"headers", headers}}.dump(), session, callMs));
    }
    if (cookies && cookies->size() > 0) {
        json list = json::array();
        for (const Cookie& c : cookies->cookies()) {
            list.push_back(cookieParams(c));
        }
        static_cast<void>(call("Network.setCookies", json{{"cookies", list}}.dump(), session, callMs));
    }

    json navigate = {{"url", url}};
    if (!referer.empty()) {
        navigate["referrer"] = referer;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(std::max(timeoutSeconds, 1));
    auto navigated = call("Page.navigate", navigate.dump(), session, msLeft(deadline));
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
        auto event = nextEvent(session, left);
        if (!event) {
            if (ended()) {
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
    auto evaluated = call("Runtime.evaluate",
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
        if (auto got = call("Network.getCookies", "{}", session, callMs)) {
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
        if (page.error() == browserMissingText()) {
            if (limits.refusal) {
                *limits.refusal = page.error();
            }
            break;
        }
    }
    return std::nullopt;
}

}  // namespace tomewick

#include "engine/devtools_browser.h"

#include <chrono>

#include <nlohmann/json.hpp>

namespace tomewick {

using nlohmann::json;

DevToolsBrowser::~DevToolsBrowser() {
    stop();
}

Status DevToolsBrowser::start(const std::filesystem::path& program, const std::vector<std::string>& args) {
    Status started = m_process.start(program, args);
    if (!started) {
        m_gone = true;
        return started;
    }
    m_pid = m_process.pid();
    m_reader = std::thread([this] { readLoop(); });
    // The browser answers once it is up; a browser that cannot start says so here.
    auto version = call("Browser.getVersion", "{}", "", 30000);
    if (!version) {
        stop();
        return Status::failure("浏览器未能启动：" + version.error());
    }
    return success();
}

void DevToolsBrowser::stop() {
    std::lock_guard stopping(m_stopMutex);
    m_stopping = true;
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
    m_gone = true;
}

void DevToolsBrowser::readLoop() {
    while (true) {
        bool closed = false;
        std::string message = m_process.receive(200, closed);
        if (closed) {
            break;
        }
        if (message.empty()) {
            if (m_stopping) {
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

Result<DevToolsBrowser::Json> DevToolsBrowser::call(const std::string& method, const std::string& paramsJson,
                                                    const std::string& session, int timeoutMs) {
    if (ended()) {
        return Result<Json>::failure("浏览器已关闭");
    }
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
        // The pipe is broken: the browser is gone even before the reader reads its end.
        std::lock_guard lock(m_mutex);
        m_answers.erase(id);
        m_gone = true;
        m_changed.notify_all();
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

void DevToolsBrowser::openSession(const std::string& session) {
    std::lock_guard lock(m_mutex);
    m_events[session];
}

void DevToolsBrowser::dropSession(const std::string& session) {
    std::lock_guard lock(m_mutex);
    m_events.erase(session);
}

std::optional<DevToolsBrowser::Json> DevToolsBrowser::nextEvent(const std::string& session, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    auto it = m_events.find(session);
    if (it == m_events.end()) {
        return std::nullopt;
    }
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return !it->second.empty() || ended(); });
    if (it->second.empty()) {
        return std::nullopt;
    }
    Json event = std::move(it->second.front());
    it->second.pop_front();
    return event;
}

}  // namespace tomewick

#pragma once

// One started headless Chromium and its DevTools pipe: a reader thread sorts what the browser says into
// answers (by command id) and events (by session). A browser that dies stays dead here: the renderer
// starts another one for the next page.

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/browser_process.h"
#include "engine/result.h"

namespace tomewick {

class DevToolsBrowser {
public:
    using Json = std::string;

    DevToolsBrowser() = default;
    ~DevToolsBrowser();  // stop()
    DevToolsBrowser(const DevToolsBrowser&) = delete;
    DevToolsBrowser& operator=(const DevToolsBrowser&) = delete;

    // Starts the process and waits until it answers.
    Status start(const std::filesystem::path& program, const std::vector<std::string>& args);
    // Ends the reader and the process (with its helpers) and reaps it; callers still waiting return.
    void stop();
    // The pipe closed: the browser died or was stopped.
    bool gone() const { return m_gone.load(); }
    pid_t pid() const { return m_pid.load(); }

    // Sends a command (with sessionId when not empty) and waits for its answer's "result" as JSON text.
    Result<Json> call(const std::string& method, const std::string& paramsJson, const std::string& session,
                      int timeoutMs);
    // Events of a session are kept from open until drop.
    void openSession(const std::string& session);
    void dropSession(const std::string& session);
    // The next event of the session, or nothing when none came in time or the browser went.
    std::optional<Json> nextEvent(const std::string& session, int timeoutMs);

private:
    void readLoop();
    bool ended() const { return m_stopping.load() || m_gone.load(); }

    BrowserProcess m_process;
    std::atomic<pid_t> m_pid{0};
    std::thread m_reader;
    std::mutex m_stopMutex;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_gone{false};

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::int64_t m_nextId = 1;
    std::map<std::int64_t, std::optional<Json>> m_answers;  // by command id, set when answered
    std::map<std::string, std::deque<Json>> m_events;       // by session id
};

}  // namespace tomewick

#pragma once

// A small forward HTTP proxy on 127.0.0.1 for one test: it takes "GET http://host:port/path HTTP/1.1",
// asks the server itself (one request a connection) and hands the answer back. It counts what it
// forwarded, so a test sees that a fetch went through it.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tomewick::test {

class HttpProxy {
public:
    HttpProxy();
    ~HttpProxy();
    HttpProxy(const HttpProxy&) = delete;
    HttpProxy& operator=(const HttpProxy&) = delete;

    // Listens on a free port; false when it cannot.
    bool start();
    void stop();
    std::string url() const;  // "http://127.0.0.1:PORT"
    int forwarded() const { return m_forwarded.load(); }
    // The absolute addresses asked for, in order.
    std::vector<std::string> targets() const;

private:
    void acceptLoop();
    void serve(int client);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_forwarded{0};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_targets;
    std::vector<std::thread> m_clients;
};

}  // namespace tomewick::test

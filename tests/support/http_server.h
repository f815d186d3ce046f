#pragma once

// A real HTTP server on 127.0.0.1 at a free port, running on its own thread for one test.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

namespace tomewick::test {

class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Routes are added before start().
    httplib::Server& server() { return m_server; }
    void start();
    void stop();

    int port() const { return m_port; }
    std::string url(const std::string& path = "/") const;
    // Number of requests answered so far.
    int requestCount() const { return m_requests.load(); }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<int> m_requests{0};
};

}  // namespace tomewick::test

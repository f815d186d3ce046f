#include "demo_site.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <sys/socket.h>

#include <httplib.h>

#include "demo_books.h"
#include "demo_guarded.h"
#include "demo_misbehaviour.h"

namespace tomewick::demo {

namespace {
// Enough workers for the largest number of capture threads a task may run.
constexpr std::size_t kServerThreads = 64;
// httplib listens with a backlog of 5; a burst of 64 connections would wait for SYN retries.
constexpr int kListenBacklog = 256;
}  // namespace

struct DemoSite::Impl {
    DemoOptions options;
    DemoContent content;
    httplib::Server server;
    std::thread thread;
    int port = -1;
    int listenSocket = -1;
    std::atomic<int> requests{0};
    std::unique_ptr<Misbehaviour> misbehaviour;
};

DemoSite::DemoSite(const DemoOptions& options) : m_impl(std::make_unique<Impl>()) {
    Impl& d = *m_impl;
    d.options = options;
    d.content = buildDemoContent(options.bigChapters, options.guardedBooks);
    d.misbehaviour = std::make_unique<Misbehaviour>(options);
    d.server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    // Replies go out in several writes: without this a kept-alive connection waits on delayed ACKs.
    d.server.set_tcp_nodelay(true);
    d.server.set_keep_alive_max_count(static_cast<std::size_t>(std::max(options.keepAliveRequests, 1)));
    // A kept connection is closed after a second idle: a client's thread that keeps it holds stop() that
    // long (five seconds by default). A capture's next request follows at once.
    d.server.set_keep_alive_timeout(1);
    // httplib's default sets SO_REUSEPORT, which lets a second site bind a port already served and
    // mix the two sites' answers; SO_REUSEADDR alone still allows a restart over TIME_WAIT.
    d.server.set_socket_options([&d](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        d.listenSocket = sock;
    });
    d.server.Get(".*", [&d](const httplib::Request& req, httplib::Response& res) {
        const int n = ++d.requests;
        if (!d.options.compress) {
            // httplib compresses by the request's Accept-Encoding after this handler; the request is the
            // server's own, so it may be changed.
            const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        }
        if (d.options.latencyMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(d.options.latencyMs));
        }
        if (d.options.failEvery > 0 && n % d.options.failEvery == 0) {
            res.status = 500;
            res.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html");
            return;
        }
        auto it = d.content.pages.find(req.path);
        const bool allowed =
            it == d.content.pages.end() ||
            demoRequestAllowed(it->second, req.get_header_value("Host"), req.get_header_value("Referer"),
                               req.get_header_value("Cookie"));
        const DemoPage page = d.misbehaviour->answer(n, req.path,
                                                     it == d.content.pages.end() ? notFoundPage()
                                                     : allowed                   ? it->second
                                                                                 : demoRefusedPage());
        res.status = page.status;
        if (!page.retryAfter.empty()) {
            res.set_header("Retry-After", page.retryAfter);
        }
        res.set_content(page.body, page.contentType);
    });
}

DemoSite::~DemoSite() {
    stop();
}

int DemoSite::start(int port) {
    Impl& d = *m_impl;
    if (d.thread.joinable()) {
        return d.port;
    }
    if (port > 0) {
        d.port = d.server.bind_to_port("127.0.0.1", port) ? port : -1;
    } else {
        d.port = d.server.bind_to_any_port("127.0.0.1");
    }
    if (d.port <= 0) {
        d.port = -1;
        return -1;
    }
    if (d.listenSocket >= 0) {
        ::listen(d.listenSocket, kListenBacklog);  // raises the backlog of the listening socket
    }
    d.thread = std::thread([&d] { d.server.listen_after_bind(); });
    // This version of httplib has no wait_until_ready.
    for (int waited = 0; !d.server.is_running(); ++waited) {
        if (waited > 10000) {
            stop();
            d.port = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return d.port;
}

void DemoSite::stop() {
    Impl& d = *m_impl;
    if (d.thread.joinable()) {
        d.server.stop();
        d.thread.join();
    }
}

std::string DemoSite::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_impl->port) + path;
}

int DemoSite::requestCount() const {
    return m_impl->requests.load();
}

void DemoSite::setLayout(DemoLayout layout) {
    m_impl->misbehaviour->setLayout(layout);
}

int DemoSite::limitedCount() const {
    return m_impl->misbehaviour->limitedCount();
}

std::vector<DemoBook> demoBooks(int bigChapters, bool guardedBooks) {
    return buildDemoContent(bigChapters, guardedBooks).books;
}

const std::vector<DemoBook>& DemoSite::books() const {
    return m_impl->content.books;
}

std::string DemoSite::chapterText(const std::string& bookId, int index) const {
    auto it = m_impl->content.texts.find(bookId);
    if (it == m_impl->content.texts.end() || index < 0 || index >= static_cast<int>(it->second.size())) {
        return {};
    }
    return it->second[index];
}

}  // namespace tomewick::demo

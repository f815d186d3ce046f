#include "support/http_proxy.h"

#include <cstring>
#include <string_view>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tomewick::test {
namespace {

bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int connectTo(const std::string& host, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &addr.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

HttpProxy::HttpProxy() = default;

HttpProxy::~HttpProxy() {
    stop();
}

bool HttpProxy::start() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listen < 0) {
        return false;
    }
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 64) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return false;
    }
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { acceptLoop(); });
    return true;
}

void HttpProxy::stop() {
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    std::vector<std::thread> clients;
    {
        std::lock_guard lock(m_mutex);
        clients.swap(m_clients);
    }
    for (auto& t : clients) {
        t.join();
    }
    if (m_listen >= 0) {
        ::close(m_listen);
        m_listen = -1;
    }
}

std::string HttpProxy::url() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<std::string> HttpProxy::targets() const {
    std::lock_guard lock(m_mutex);
    return m_targets;
}

void HttpProxy::acceptLoop() {
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
            continue;
        }
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0) {
            continue;
        }
        std::lock_guard lock(m_mutex);
        m_clients.emplace_back([this, client] { serve(client); });
    }
}

// One request a client connection, forwarded with "Connection: close" so the end of the server's
// answer is the end of both connections.
void HttpProxy::serve(int client) {
    std::string buffer;
    char chunk[8192];
    while (!m_stop) {
        auto end = buffer.find("\r\n\r\n");
        while (end == std::string::npos) {
            pollfd p{client, POLLIN, 0};
            if (m_stop || ::poll(&p, 1, 2000) <= 0) {
                ::close(client);
                return;
            }
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) {
                ::close(client);
                return;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
            end = buffer.find("\r\n\r\n");
        }
        const std::string head = buffer.substr(0, end);
        buffer.erase(0, end + 4);
        // "GET http://127.0.0.1:8080/a/b.html HTTP/1.1"
        const auto lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const auto sp1 = requestLine.find(' ');
        const auto sp2 = requestLine.rfind(' ');
        const std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        constexpr std::string_view kScheme = "http://";
        if (sp1 == std::string::npos || sp2 <= sp1 || target.compare(0, kScheme.size(), kScheme) != 0) {
            sendAll(client, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            ::close(client);
            return;
        }
        const auto pathAt = target.find('/', kScheme.size());
        const std::string hostPort = target.substr(kScheme.size(), pathAt - kScheme.size());
        const std::string path = pathAt == std::string::npos ? "/" : target.substr(pathAt);
        const auto colon = hostPort.find(':');
        const std::string host = hostPort.substr(0, colon);
        const int port = colon == std::string::npos ? 80 : std::stoi(hostPort.substr(colon + 1));
        {
            std::lock_guard lock(m_mutex);
            m_targets.push_back(target);
        }
        std::string forward = requestLine.substr(0, sp1) + " " + path + requestLine.substr(sp2) + "\r\n";
        std::size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (at < head.size()) {
            auto next = head.find("\r\n", at);
            const std::string line =
                head.substr(at, next == std::string::npos ? std::string::npos : next - at);
            at = next == std::string::npos ? head.size() : next + 2;
            if (strncasecmp(line.c_str(), "proxy-connection:", 17) != 0 &&
                strncasecmp(line.c_str(), "connection:", 11) != 0) {
                forward += line + "\r\n";
            }
        }
        forward += "Connection: close\r\n\r\n";
        const int server = connectTo(host, port);
        if (server < 0) {
            sendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            ::close(client);
            return;
        }
        ++m_forwarded;
        sendAll(server, forward);
        for (ssize_t n; (n = ::recv(server, chunk, sizeof chunk, 0)) > 0;) {
            if (!sendAll(client, std::string_view(chunk, static_cast<std::size_t>(n)))) {
                break;
            }
        }
        ::close(server);
        // The answer said "close": the client's connection ends with it.
        ::close(client);
        return;
    }
    ::close(client);
}

}  // namespace tomewick::test

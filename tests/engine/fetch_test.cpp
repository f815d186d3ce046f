#include "engine/fetch.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "engine/constants.h"
#include "engine/encoding.h"
#include "engine/log.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

using namespace std::chrono_literals;

// Collects log lines for the length of one test.
class LogCapture {
public:
    LogCapture() {
        m_previous = setLogSink([this](std::string_view line) {
            std::lock_guard lock(m_mutex);
            m_lines.emplace_back(line);
        });
    }
    ~LogCapture() { setLogSink(std::move(m_previous)); }
    std::vector<std::string> lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    LogSink m_previous;
};

TEST(Fetch, FailingAddressMakesTryPlusOneAttempts) {
    // A refused connection on this machine: a name lookup would ask a name server elsewhere.
    std::string deadUrl;
    {
        test::HttpServer server;
        server.start();
        deadUrl = server.url("/gone");
    }
    LogCapture log;
    auto res = getHtmlRequests(deadUrl, 5, 3);
    EXPECT_FALSE(res.has_value());
    int attempts = 0;
    for (const auto& line : log.lines()) {
        if (line.find(deadUrl) != std::string::npos) {
            ++attempts;
        }
    }
    EXPECT_EQ(attempts, 4);
}

TEST(Fetch, StalledAttemptIsRetriedAndTheNextResponseReturned) {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    test::HttpServer server;
    std::atomic<int> calls{0};
    server.server().Get("/page", [&](const httplib::Request&, httplib::Response& res) {
        if (calls++ == 0) {
            // Stall well past the client's time-out; released when the test ends.
            std::unique_lock lock(m);
            cv.wait_for(lock, 30s, [&] { return released; });
        }
        res.set_content("<html>second</html>", "text/html");
    });
    server.start();
    LogCapture log;
    auto res = getHtmlRequests(server.url("/page"), 1, 3);
    {
        std::lock_guard lock(m);
        released = true;
    }
    cv.notify_all();
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(res->body, "<html>second</html>");
    EXPECT_EQ(calls.load(), 2);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(Fetch, CancelScopeStopsATransferUnderWayAndTriesNoMore) {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, released = false;
    test::HttpServer server;
    server.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(m);
        entered = true;
        cv.notify_all();
        // Holds the answer until the test ends: only the cancel can end the client's wait.
        cv.wait_for(lock, 60s, [&] { return released; });
        res.set_content("late", "text/plain");
    });
    server.start();
    std::atomic<bool> stop{false};
    std::optional<HttpResponse> res = HttpResponse{};
    std::thread worker([&] {
        FetchCancelScope scope(&stop);
        res = getHtmlRequests(server.url("/slow"), 60, 3);
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return entered; });
    }
    stop = true;
    worker.join();
    {
        std::lock_guard lock(m);
        released = true;
    }
    cv.notify_all();
    EXPECT_FALSE(res.has_value());
    EXPECT_EQ(server.requestCount(), 1);  // the one request never got its answer, none was retried
}

TEST(Fetch, StoppedScopeFetchesNothingAndEndsWithItsThread) {
    test::HttpServer server;
    server.server().Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("page", "text/plain");
    });
    server.start();
    std::atomic<bool> stop{true};
    {
        FetchCancelScope scope(&stop);
        EXPECT_TRUE(fetchCancelled());
        EXPECT_FALSE(getHtmlRequests(server.url("/page"), 5, 3).has_value());
        std::atomic<bool> running{false};
        {
            FetchCancelScope inner(&running);  // the innermost scope counts
            EXPECT_TRUE(isGoodResponse(getHtmlRequests(server.url("/page"), 5, 0)));
        }
        EXPECT_TRUE(fetchCancelled());
    }
    EXPECT_FALSE(fetchCancelled());
    EXPECT_TRUE(isGoodResponse(getHtmlRequests(server.url("/page"), 5, 0)));
    EXPECT_EQ(server.requestCount(), 2);
    // Another thread is not bound by this one's scope.
    FetchCancelScope scope(&stop);
    std::thread([&] { EXPECT_TRUE(isGoodResponse(getHtmlRequests(server.url("/page"), 5, 0))); }).join();
}

TEST(Fetch, SlowButSteadyPageIsNotCutOff) {
    test::HttpServer server;
    server.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        // Not a text type, so the server does not compress and hold the bytes back.
        res.set_chunked_content_provider("application/octet-stream",
                                         [](size_t offset, httplib::DataSink& sink) {
                                             if (offset >= 12) {
                                                 sink.done();
                                                 return true;
                                             }
                                             std::this_thread::sleep_for(250ms);
                                             sink.write("x", 1);
                                             return true;
                                         });
    });
    server.start();
    // Twelve bytes over three seconds with a two-second time-out.
    auto res = getHtmlRequests(server.url("/slow"), 2, 0);
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(res->body, std::string(12, 'x'));
}

TEST(Fetch, DripFeedingServerEndsTheAttemptAtItsDeadline) {
    std::atomic<bool> over{false};
    test::HttpServer server;
    server.server().Get("/drip", [&](const httplib::Request&, httplib::Response& res) {
        // One byte every 400 ms for ever: never slow enough for the time-out alone to end it.
        res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(400ms);
            return !over.load() && sink.write("x", 1);
        });
    });
    server.start();
    LogCapture log;
    auto res = getHtmlRequests(server.url("/drip"), 1, 0);
    over = true;
    EXPECT_FALSE(res.has_value());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("imeout"), std::string::npos) << log.lines()[0];
}

TEST(Fetch, ErrorStatusIsAResponseAndNotRetried) {
    for (int status : {404, 500}) {
        test::HttpServer server;
        server.server().Get("/missing", [status](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content("<html>\n <p>页面不存在</p></html>", "text/html");
        });
        server.start();
        auto res = getHtmlRequests(server.url("/missing"), 5, 3);
        ASSERT_TRUE(res.has_value()) << status;
        EXPECT_EQ(res->status, status);
        EXPECT_FALSE(isGoodResponse(res));
        EXPECT_EQ(server.requestCount(), 1);
        EXPECT_EQ(getHtmlContent(*res), "<html><p>页面不存在</p></html>");
        EXPECT_EQ(getSiteCode(res, "GBK"), "GBK");
    }
}

TEST(Fetch, SendsTheUserAgentFollowsRedirectsAndKeepsFinalHeaders) {
    test::HttpServer server;
    server.server().Get("/go", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(server.url("/final"));
    });
    server.server().Get("/final", [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Final", "yes");
        res.set_content(req.get_header_value("User-Agent"), "text/plain");
    });
    server.start();
    auto res = getHtmlRequests(server.url("/go"), 5, 0);
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(res->status, 200);
    EXPECT_TRUE(isGoodResponse(res));
    EXPECT_EQ(res->url, server.url("/final"));
    EXPECT_EQ(res->body, STR_USER_AGENT);
    bool sawFinal = false;
    for (const auto& [name, value] : res->headers) {
        EXPECT_NE(name, "Location");
        if (name == "X-Final" && value == "yes") {
            sawFinal = true;
        }
    }
    EXPECT_TRUE(sawFinal);
}

TEST(Fetch, CookiesSetOnTheWayAreSentOnThroughRedirectsButNotToTheNextFetch) {
    test::HttpServer server;
    std::atomic<int> withoutCookie{0};
    server.server().Get("/check", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Cookie").find("seen=1") == std::string::npos) {
            ++withoutCookie;
            res.set_header("Set-Cookie", "seen=1; Path=/");
            res.set_redirect("/check");
            return;
        }
        res.set_content("<p>目录</p>", "text/html; charset=utf-8");
    });
    server.start();
    for (int call = 1; call <= 2; ++call) {
        auto res = getHtmlRequests(server.url("/check"), 5, 0);
        ASSERT_TRUE(res.has_value()) << call;
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, "<p>目录</p>");
        EXPECT_EQ(withoutCookie.load(), call);  // each fetch starts without cookies
    }
}

// A thread's fetches go over one kept-alive connection, and nothing of one fetch's settings carries
// over to the next: a small size limit, a failed address, a time-out.
TEST(Fetch, FetchesOfAThreadShareAConnectionButNotTheirSettings) {
    test::HttpServer server;
    std::mutex mutex;
    std::vector<int> clientPorts;
    server.server().Get(R"(/p/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(mutex);
            clientPorts.push_back(req.remote_port);
        }
        res.set_content(std::string(std::stoi(req.matches[1].str()), 'x'), "text/plain");
    });
    server.start();
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            auto res = getHtmlRequests(server.url("/p/10"), 5, 0);
            ASSERT_TRUE(res.has_value());
            EXPECT_EQ(res->body.size(), 10u);
        }
        EXPECT_FALSE(getHtmlRequests(server.url("/p/5000"), 5, 0, 1000).has_value());  // too large
        EXPECT_FALSE(getHtmlRequests("http://127.0.0.1:1/closed", 1, 0).has_value());
        auto large = getHtmlRequests(server.url("/p/5000"), 5, 0);
        ASSERT_TRUE(large.has_value());
        EXPECT_EQ(large->body.size(), 5000u);
        EXPECT_EQ(large->url, server.url("/p/5000"));
    });
    worker.join();
    std::lock_guard lock(mutex);
    ASSERT_GE(clientPorts.size(), 4u);
    // The first three came over the same connection.
    EXPECT_EQ(clientPorts[0], clientPorts[1]);
    EXPECT_EQ(clientPorts[1], clientPorts[2]);
}

TEST(Fetch, BlanksInsideAnAddressAreSentEncoded) {
    test::HttpServer server;
    server.server().Get(R"(/book/(.*)\.html)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("<p>" + req.matches[1].str() + "</p>", "text/html; charset=utf-8");
    });
    server.start();
    for (const std::string name : {"第 1 章", "a  b", "c"}) {
        auto res = getHtmlRequests(server.url("/book/" + name + ".html"), 5, 0);
        ASSERT_TRUE(res.has_value()) << name;
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, "<p>" + name + "</p>");
    }
}

TEST(Fetch, RefusesSchemesOtherThanHttp) {
    test::HttpServer server;
    server.server().Get("/evil", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/hostname");
    });
    server.start();
    // Trying such an address again cannot help, and the reason says what to type instead.
    for (const std::string& url : {server.url("/evil"), std::string("file:///etc/hostname"),
                                   std::string("ftp://127.0.0.1/"), std::string("/tmp/book/index.html")}) {
        LogCapture log;
        std::string refusal;
        FetchLimits limits;
        limits.refusal = &refusal;
        EXPECT_FALSE(getHtmlRequests(url, 5, 3, limits).has_value()) << url;
        EXPECT_EQ(log.lines().size(), 1u) << url;
        EXPECT_NE(refusal.find("http:// 或 https://"), std::string::npos) << url << ": " << refusal;
    }
}

TEST(Fetch, RefusesBodiesOverTheLimit) {
    test::HttpServer server;
    server.server().Get("/sized/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::string(std::stoul(req.matches[1].str()), 'x'), "text/html");
    });
    server.server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/html", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= 5000) {
                sink.done();
            } else {
                sink.write(std::string(500, 'y').data(), 500);
            }
            return true;
        });
    });
    server.start();
    struct Case {
        std::string path;
        bool accepted;
    };
    for (const auto& c : {Case{"/sized/1000", true}, Case{"/sized/1001", false}, Case{"/chunked", false}}) {
        LogCapture log;
        auto res = getHtmlRequests(server.url(c.path), 5, 0, 1000);
        EXPECT_EQ(res.has_value(), c.accepted) << c.path;
        if (res) {
            EXPECT_EQ(res->body.size(), 1000u);
        } else {
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines()[0].find("larger than 1000 bytes"), std::string::npos) << log.lines()[0];
        }
    }
}

TEST(Fetch, DecodesGzipBodies) {
    static const char kGzip[] =
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\xb3\xc9\x28\xc9\xcd\xb1\xb3\x49\xca\x4f\xa9\xb4\xb3\x29"
        "\xb0\x7b\xda\xd7\xfd\x7c\xcf\xca\xe7\xb3\x5a\x5e\x2e\xdc\xfa\x72\xee\x22\x1b\xfd\x02\x3b\x1b\x7d"
        "\x88\xa4\x3e\x58\x25\x00\x6a\x85\x88\xf8\x30\x00\x00\x00";
    test::HttpServer server;
    server.server().Get("/gz", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(std::string(kGzip, sizeof kGzip - 1), "text/html");
    });
    server.start();
    auto res = getHtmlRequests(server.url("/gz"), 5, 0);
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(res->body, "<html><body><p>压缩的页面</p></body></html>");
}

TEST(Fetch, DetectionOnTheBytesWinsOverTheDeclaredCharset) {
    std::string text;
    for (int i = 0; i < 10; ++i) {
        text += "<p>第一章 少年出山，天下大势，分久必合，合久必分。</p>\n";
    }
    const std::string page = "<html><head><meta charset=\"utf-8\"></head><body>\n" + text + "</body></html>";
    const std::string gbk = *encodeText(page, "GBK");
    test::HttpServer server;
    server.server().Get("/gbk", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(gbk, "text/html; charset=utf-8");
    });
    server.start();
    auto res = getHtmlRequests(server.url("/gbk"), 5, 0);
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(getSiteCode(res), "GB18030");
    EXPECT_EQ(resolvePageCode(res, STR_CODE_DETECT), "GB18030");
    EXPECT_EQ(resolvePageCode(res, "BIG5"), "BIG5");
    EXPECT_EQ(getHtmlContent(*res, 0, "GB18030"), page);
}

TEST(Fetch, DeclaredCharsetsFromTheHeaderThenTheMetaTags) {
    HttpResponse res{200,
                     "http://h/",
                     {{"Content-Type", "text/html; charset=GBK"}},
                     "<html><head><META http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                     "<meta charset='utf-8' /></head><body></body></html>"};
    EXPECT_EQ(declaredCharsets(res), (std::vector<std::string>{"GBK", "gb2312", "utf-8"}));
    HttpResponse none{200, "http://h/", {{"Content-Type", "text/html"}}, "<meta name=\"charset\">"};
    EXPECT_TRUE(declaredCharsets(none).empty());
}

TEST(Fetch, SiteCodeFallsBackWithoutAGoodResponseOrAGuess) {
    EXPECT_EQ(getSiteCode(std::nullopt, "GBK"), "GBK");
    EXPECT_EQ(resolvePageCode(std::nullopt, STR_CODE_DETECT, "GBK"), "GBK");
    HttpResponse empty{200, "http://h/", {}, ""};
    EXPECT_EQ(getSiteCode(empty, "GBK"), "GBK");
    // ASCII is no name for a page: it would spoil every byte beyond it.
    HttpResponse ascii{200, "http://h/", {}, "<html><body>plain ascii text only</body></html>"};
    EXPECT_EQ(getSiteCode(ascii, "GBK"), "GBK");
}

TEST(Fetch, UnknownEncodingNameDecodesAsUtf8) {
    HttpResponse res{200, "http://h/", {}, "<p>中文\xFF</p>"};
    EXPECT_EQ(getHtmlContent(res, 1, "GKB"), getHtmlContent(res, 1, "UTF-8"));
    EXPECT_EQ(getHtmlContent(res, 1, "UTF-8"), "<p>中文\uFFFD</p>");
}

TEST(Fetch, ParallelCallsFromManyThreads) {
    test::HttpServer server;
    server.server().Get("/n/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("page " + req.matches[1].str(), "text/plain");
    });
    server.start();
    constexpr int kThreads = 16;
    std::vector<std::string> bodies(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            auto res = getHtmlRequests(server.url("/n/" + std::to_string(i)), 10, 1);
            if (res) {
                bodies[i] = res->body;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(bodies[i], "page " + std::to_string(i));
    }
}

// A self-signed certificate for 127.0.0.1: no trusted authority signed it.
const char kSelfSignedCert[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBkDCCATagAwIBAgIUVt6k6oyXRs79HC/E59jDs6qtShkwCgYIKoZIzj0EAwIw\n"
    "FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIyNDAyNTYzOVoYDzIxMjYxMTMw\n"
    "MDI1NjM5WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO\n"
    "PQMBBwNCAARRVpC1FuEbs4S9CxpHMAW6NbVgZyvlBhOLbpxb5cTIkucsQ7hX/ypP\n"
    "KJSgKnI9ekTqXOGfMIT/euTH2zXBC2JWo2QwYjAdBgNVHQ4EFgQUaFwHdLBqAnjy\n"
    "fwNQGg0SvxD/oPEwHwYDVR0jBBgwFoAUaFwHdLBqAnjyfwNQGg0SvxD/oPEwDwYD\n"
    "VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC\n"
    "IQCXM11smPYJ/xW28cxq8oQx1qw4G3OH9lLqpuP8BYYDYgIgO8zKqfONo/zwtVDN\n"
    "3qISDN4n9OFnVHi/Ip3PjGYt/Yw=\n"
    "-----END CERTIFICATE-----\n";
const char kSelfSignedKey[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgF16WnRsOQdhi9zxk\n"
    "tqBmwLcTHZI9s6Yi9DMzn07v99ahRANCAARRVpC1FuEbs4S9CxpHMAW6NbVgZyvl\n"
    "BhOLbpxb5cTIkucsQ7hX/ypPKJSgKnI9ekTqXOGfMIT/euTH2zXBC2JW\n"
    "-----END PRIVATE KEY-----\n";

TEST(Fetch, UntrustedCertificateIsAFailedAttempt) {
    test::TempDir dir;
    test::writeBytes(dir.path() / "cert.pem", kSelfSignedCert);
    test::writeBytes(dir.path() / "key.pem", kSelfSignedKey);
    httplib::SSLServer server((dir.path() / "cert.pem").c_str(), (dir.path() / "key.pem").c_str());
    ASSERT_TRUE(server.is_valid());
    std::atomic<int> answered{0};
    server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
        ++answered;
        res.set_content("secret", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) {
        std::this_thread::sleep_for(1ms);
    }
    LogCapture log;
    auto res = getHtmlRequests("https://127.0.0.1:" + std::to_string(port) + "/", 5, 1);
    server.stop();
    thread.join();
    EXPECT_FALSE(res.has_value());
    EXPECT_EQ(answered.load(), 0);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("certificate"), std::string::npos) << lines[0];
}

// An ASCII blank run between ">" and "<" left in the text.
bool hasBlankRunBetweenTags(const std::string& html) {
    for (auto at = html.find('>'); at != std::string::npos; at = html.find('>', at + 1)) {
        const auto next = html.find_first_not_of(" \t\r\n", at + 1);
        if (next != std::string::npos && next > at + 1 && html[next] == '<') {
            return true;
        }
    }
    return false;
}

TEST(FetchRealPages, EncodingComesFromTheBytes) {
    const auto root = test::realPagesDir();
    if (root.empty()) {
        GTEST_SKIP() << "real pages not available";
    }
    test::HttpServer server;
    server.server().Get("/(.+)", [&](const httplib::Request& req, httplib::Response& res) {
        res.set_content(test::readBytes(root / req.matches[1].str()), "text/html");
    });
    server.start();
    struct Case {
        const char* file;
        const char* code;
    };
    // xbiquge declares gbk but is UTF-8.
    for (const auto& c : {Case{"biquge-info/toc.html", "UTF-8"}, Case{"biquge-info/chapter.html", "UTF-8"},
                          Case{"biquge-info/challenge.html", "UTF-8"}, Case{"xbiquge/toc.html", "UTF-8"},
                          Case{"xbiquge/chapter.html", "UTF-8"}, Case{"hjwzw/toc.html", "UTF-8"},
                          Case{"hjwzw/chapter.html", "UTF-8"}}) {
        auto res = getHtmlRequests(server.url(std::string("/") + c.file), 5, 0);
        ASSERT_TRUE(isGoodResponse(res)) << c.file;
        const std::string code = resolvePageCode(res, STR_CODE_DETECT);
        EXPECT_EQ(code, c.code) << c.file;
        const std::string html = getHtmlContent(*res, 1, code);
        EXPECT_EQ(html.find("\uFFFD"), std::string::npos) << c.file;
        EXPECT_FALSE(hasBlankRunBetweenTags(html)) << c.file;
    }
}

struct BlankCase {
    const char* html;
    const char* expected;
};

class BlankBetweenTags : public testing::TestWithParam<BlankCase> {};

TEST_P(BlankBetweenTags, RemovesOnlyRunsBetweenTags) {
    EXPECT_EQ(removeBlankBetweenTags(GetParam().html), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlankBetweenTags,
    testing::Values(BlankCase{"<p>a</p>\n  <p>b</p>", "<p>a</p><p>b</p>"},
                    BlankCase{"<p> text </p>", "<p> text </p>"},
                    BlankCase{"<div>\r\n\t\u3000\u00A0\u2003\u0085\u001F<br/>", "<div><br/>"},
                    BlankCase{"<b> </b>x", "<b></b>x"}, BlankCase{"a > b < c", "a > b < c"},
                    BlankCase{"<i>\u200B</i>", "<i>\u200B</i>"}, BlankCase{"> > <", "> ><"},
                    BlankCase{"<p>\xFF <p>", "<p>\xFF <p>"}, BlankCase{"<p>   ", "<p>   "},
                    BlankCase{"", ""}));

TEST(Fetch, ContentKeepsBlanksWhenAsked) {
    HttpResponse res{200, "http://h/", {}, "<p>a</p>\n <p>b</p>"};
    EXPECT_EQ(getHtmlContent(res, 0), "<p>a</p>\n <p>b</p>");
    EXPECT_EQ(getHtmlContent(res), "<p>a</p><p>b</p>");
}

}  // namespace
}  // namespace tomewick

#include "engine/fetch.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <unicode/utf8.h>

#include "engine/ascii.h"
#include "engine/constants.h"
#include "engine/cookie_jar.h"
#include "engine/encoding.h"
#include "engine/log.h"
#include "engine/memory_budget.h"
#include "engine/page_renderer.h"

namespace tomewick {
namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

thread_local const std::atomic<bool>* t_stop = nullptr;
thread_local const FetchContext* t_context = nullptr;
thread_local PageKind t_kind = PageKind::Other;

struct SlistCloser {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistCloser>;

int onTransferInfo(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return fetchCancelled() ? 1 : 0;  // non-zero aborts the transfer
}

struct EasyCloser {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using EasyPtr = std::unique_ptr<CURL, EasyCloser>;

struct MultiCloser {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
using MultiPtr = std::unique_ptr<CURLM, MultiCloser>;

struct Transfer {
    HttpResponse response;
    std::size_t maxBody = INT_MAX_BODY_BYTES;
    MemoryHold* hold = nullptr;
    std::size_t holdBase = 0;
    bool tooLarge = false;
    bool refused = false;
};

// The first piece of a body taken from the budget; most pages never need more.
constexpr std::size_t kFirstBodyBytes = std::size_t{256} * 1024;

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string& body = t->response.body;
    if (body.size() + n > t->maxBody) {
        t->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    if (t->hold && body.size() + n > body.capacity()) {
        // The buffer grows by doubling, each step taken from the budget before it is made. The budget
        // is taken in a first piece of kFirstBodyBytes, but the buffer only as it fills: a block that
        // large would be mapped and unmapped by the allocator for every page.
        const std::size_t capacity = std::min(std::max(body.capacity() * 2, body.size() + n), t->maxBody);
        if (!t->hold->reserve(t->holdBase + std::min(std::max(capacity, kFirstBodyBytes), t->maxBody))) {
            t->refused = true;
            return 0;
        }
        body.reserve(capacity);
    }
    body.append(data, n);
    return n;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        // A new response after a redirect: only the final one's headers are kept.
        t->response.headers.clear();
        return n;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        t->response.headers.emplace_back(std::string(trimBlanks(line.substr(0, colon))),
                                         std::string(trimBlanks(line.substr(colon + 1))));
    }
    return n;
}

// Each thread keeps one handle, so its connection cache lets a keep-alive site be connected to once
// per thread rather than once per page. Every option is set anew for each request.
CURL* threadHandle() {
    thread_local EasyPtr handle;
    if (!handle) {
        handle.reset(curl_easy_init());
        // Turns the cookie engine on once; a reset keeps it (and its cookies, cleared per fetch). Not by
        // an empty cookie file: a reset drops that name without freeing it.
        if (handle) {
            curl_easy_setopt(handle.get(), CURLOPT_COOKIELIST, "Set-Cookie: on=1; domain=127.0.0.1; path=/");
            curl_easy_setopt(handle.get(), CURLOPT_COOKIELIST, "ALL");
        }
        return handle.get();
    }
    curl_easy_reset(handle.get());
    return handle.get();
}

// The transfer on the thread's own multi handle, which keeps the connections as the easy handle's
// would. Its waits poll the transfer's sockets alone; curl_easy_perform's also poll a wake-up socket
// each time, one system call more per page.
CURLcode performTransfer(CURL* c) {
    thread_local MultiPtr multi;
    if (!multi) {
        multi.reset(curl_multi_init());
    }
    if (!multi || curl_multi_add_handle(multi.get(), c) != CURLM_OK) {
        return curl_easy_perform(c);
    }
    int running = 1;
    CURLMcode mc = curl_multi_perform(multi.get(), &running);
    while (mc == CURLM_OK && running > 0) {
        int ready = 0;
        mc = curl_multi_wait(multi.get(), nullptr, 0, 1000, &ready);
        // Nothing to wait on (or nothing came): this wait sleeps until curl's next timer instead of
        // returning at once.
        if (mc == CURLM_OK && ready == 0) {
            mc = curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
        }
        if (mc == CURLM_OK) {
            mc = curl_multi_perform(multi.get(), &running);
        }
    }
    CURLcode rc = mc == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_RECV_ERROR;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == c) {
            rc = msg->data.result;
        }
    }
    curl_multi_remove_handle(multi.get(), c);
    return rc;
}

// What the handle's cookies are after a transfer goes back to the task's jar.
void keepCookies(CURL* c, CookieJar& jar) {
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_COOKIELIST, &list) != CURLE_OK || !list) {
        return;
    }
    std::vector<std::string> lines;
    for (const curl_slist* item = list; item; item = item->next) {
        lines.emplace_back(item->data);
    }
    curl_slist_free_all(list);
    jar.merge(lines);
}

enum class AttemptEnd { Response, Failed, Final };

// One attempt; the error text when it produced no response (Final: trying again is of no use).
std::optional<HttpResponse> fetchOnce(const std::string& url, int timeout, const FetchLimits& limits,
                                      std::string& error, AttemptEnd& end) {
    end = AttemptEnd::Failed;
    const std::size_t maxBody = limits.maxBodyBytes;
    CURL* c = threadHandle();
    if (!c) {
        error = "curl_easy_init failed";
        return std::nullopt;
    }
    Transfer t;
    t.maxBody = maxBody;
    t.hold = limits.hold;
    t.holdBase = limits.holdBase;
    char errbuf[CURL_ERROR_SIZE] = {};

    // Browsers send a blank inside an address as %20; the client refuses the address otherwise.
    std::string address;
    address.reserve(url.size() + 8);
    for (char ch : url) {
        if (ch == ' ') {
            address += "%20";
        } else {
            address += ch;
        }
    }
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    const FetchContext* context = t_context;
    const std::string userAgent = context && !context->profile.userAgent.empty()
                                      ? context->profile.userAgent
                                      : std::string(STR_USER_AGENT);
    curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent.c_str());
    SlistPtr headers;
    std::string referer;
    if (context) {
        referer = refererFor(context->profile, url, context->contentsUrl);
        if (!referer.empty()) {
            curl_easy_setopt(c, CURLOPT_REFERER, referer.c_str());
        }
        for (const RequestHeader& h : context->profile.headers) {
            // Checked again here: a value that reached the profile unchecked must not split the request.
            if (!checkHeaderName(h.name) || !checkHeaderValue(h.value)) {
                continue;
            }
            const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
            if (curl_slist* grown = curl_slist_append(headers.get(), line.c_str())) {
                static_cast<void>(headers.release());
                headers.reset(grown);
            }
        }
        if (headers) {
            curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        }
        if (!context->profile.proxy.empty() && checkProxy(context->profile.proxy)) {
            curl_easy_setopt(c, CURLOPT_PROXY, context->profile.proxy.c_str());
        }
    }
    CookieJar* jar = context ? context->cookies.get() : nullptr;
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 30L);
    // Cookies live as long as this one fetch: a site that sets one and redirects to the same page
    // (a common visitor check) would otherwise redirect until the limit. Nothing is kept afterwards.
    curl_easy_setopt(c, CURLOPT_COOKIELIST, "ALL");  // the handle outlives the fetch; its cookies must not
    if (jar) {
        // The task's cookies go with the request; those the site sets are taken back below.
        for (const std::string& line : jar->lines()) {
            curl_easy_setopt(c, CURLOPT_COOKIELIST, line.c_str());
        }
    }
    // A page must never lead the program to file:// or any other scheme.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // The time-out bounds connecting and every wait for data, not the whole transfer.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeout));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeout));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(timeout) * INT_ATTEMPT_DEADLINE_FACTOR);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBody));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    if (t_stop) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode rc = performTransfer(c);
    if (jar) {
        keepCookies(c, *jar);
    }
    // The buffers belong to this call; the handle stays with the thread.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, nullptr);
    if (rc != CURLE_OK) {
        if (t.refused) {
            error = "内存预算不足，页面未读取（同时读取的页面过多或过大）";
            end = AttemptEnd::Final;
        } else if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
            error = "page larger than " + std::to_string(maxBody) + " bytes, refused";
            end = AttemptEnd::Final;
        } else if (rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_URL_MALFORMAT) {
            error = "网址不正确，只能读取以 http:// 或 https:// 开头的网页：" + url;
            end = AttemptEnd::Final;
        } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
            error = "cancelled";  // the loop sees the stop and tries no more
        } else {
            error = curl_easy_strerror(rc);
            if (errbuf[0] != '\0') {
                error += " (";
                error += errbuf;
                error += ")";
            }
        }
        return std::nullopt;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    t.response.status = status;
    char* effective = nullptr;
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
    t.response.url = effective ? effective : address;
    end = AttemptEnd::Response;
    return std::move(t.response);
}

bool isUnicodeSpace(UChar32 c) {
    switch (c) {
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || (c >= 0x2000 && c <= 0x200A);
    }
}

// The value after "charset=" in `text` (a Content-Type value or a meta tag), without quotes.
std::string charsetParameter(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = lowerAscii(c);
    }
    const auto at = lower.find("charset");
    if (at == std::string::npos) {
        return {};
    }
    std::size_t i = at + 7;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    if (i >= text.size() || text[i] != '=') {
        return {};
    }
    ++i;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '"' || text[i] == '\'')) {
        ++i;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != '"' && text[end] != '\'' && text[end] != ';' &&
           text[end] != ' ' && text[end] != '>' && text[end] != '/' && text[end] != '\t') {
        ++end;
    }
    return std::string(text.substr(i, end - i));
}

}  // namespace

std::vector<std::string> declaredCharsets(const HttpResponse& res) {
    std::vector<std::string> names;
    for (const auto& [name, value] : res.headers) {
        if (upperAscii(name) == "CONTENT-TYPE") {
            if (auto charset = charsetParameter(value); !charset.empty()) {
                names.push_back(charset);
            }
        }
    }
    // Browsers look for the meta tag in the first 1024 bytes; pages put it a little later at times.
    constexpr std::size_t kMetaScan = 4096;
    const std::string_view head = std::string_view(res.body).substr(0, kMetaScan);
    std::string lower(head);
    for (char& c : lower) {
        c = lowerAscii(c);
    }
    for (std::size_t at = lower.find("<meta"); at != std::string::npos; at = lower.find("<meta", at + 5)) {
        const auto close = lower.find('>', at);
        const std::string_view tag =
            head.substr(at, close == std::string::npos ? std::string::npos : close - at);
        if (auto charset = charsetParameter(tag); !charset.empty()) {
            names.push_back(charset);
        }
    }
    return names;
}

bool isGoodResponse(const std::optional<HttpResponse>& res) {
    return res && res->status < 400;
}

FetchCancelScope::FetchCancelScope(const std::atomic<bool>* stop) : m_previous(t_stop) {
    t_stop = stop;
}

FetchCancelScope::~FetchCancelScope() {
    t_stop = m_previous;
}

bool fetchCancelled() {
    return t_stop && t_stop->load();
}

FetchContextScope::FetchContextScope(const FetchContext* context) : m_previous(t_context) {
    t_context = context;
}

FetchContextScope::~FetchContextScope() {
    t_context = m_previous;
}

const FetchContext* currentFetchContext() {
    return t_context;
}

PageKindScope::PageKindScope(PageKind kind) : m_previous(t_kind) {
    t_kind = kind;
}

PageKindScope::~PageKindScope() {
    t_kind = m_previous;
}

bool pageDidNotArrive(const std::optional<HttpResponse>& res) {
    return !res || res->status >= 500 || res->status == 408 || res->status == 429;
}

std::optional<HttpResponse> getHtmlRequests(const std::string& url, int timeout, int _try) {
    return getHtmlRequests(url, timeout, _try, INT_MAX_BODY_BYTES);
}

std::optional<HttpResponse> getHtmlRequests(const std::string& url, int timeout, int _try,
                                            std::size_t maxBodyBytes) {
    FetchLimits limits;
    limits.maxBodyBytes = maxBodyBytes;
    return getHtmlRequests(url, timeout, _try, limits);
}

std::optional<HttpResponse> getHtmlRequests(const std::string& url, int timeout, int _try,
                                            const FetchLimits& limits) {
    initCurlOnce();
    // Zero would mean "no limit" to libcurl.
    timeout = std::max(timeout, 1);
    const int attempts = std::max(_try, 0) + 1;
    if (t_context && t_context->renderer && rendersPage(t_context->profile.render, t_kind)) {
        return renderedPage(*t_context, url, timeout, attempts, limits);
    }
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (fetchCancelled()) {
            break;
        }
        std::string error;
        AttemptEnd end = AttemptEnd::Failed;
        auto res = fetchOnce(url, timeout, limits, error, end);
        if (res) {
            return res;
        }
        std::string line = "fetch ";
        line.append(url).append(": attempt ").append(std::to_string(attempt)).append(" of ");
        logLine(line.append(std::to_string(attempts)).append(" failed: ").append(error));
        if (end == AttemptEnd::Final) {
            if (limits.refusal) {
                *limits.refusal = error;
            }
            break;
        }
    }
    return std::nullopt;
}

std::string getSiteCode(const std::optional<HttpResponse>& res, std::string_view code) {
    if (!isGoodResponse(res)) {
        return std::string(code);
    }
    return decidePageCode(res->body, declaredCharsets(*res), code);
}

std::string getHtmlContent(const HttpResponse& res, int delBlank, std::string_view code) {
    std::string text = decodeLenient(res.body, code);
    if (delBlank) {
        return removeBlankBetweenTags(text);
    }
    return text;
}

std::string decodePageContent(const HttpResponse& res, std::string_view chosen, std::string& code,
                              std::string_view fallback) {
    if (chosen != STR_CODE_DETECT || res.status >= 400) {
        code = chosen == STR_CODE_DETECT ? std::string(fallback) : std::string(chosen);
        return getHtmlContent(res, 1, code);
    }
    PageDecoding page = decidePageCodeAndDecode(res.body, declaredCharsets(res), fallback);
    code = std::move(page.code);
    return removeBlankBetweenTags(page.text);
}

std::string resolvePageCode(const std::optional<HttpResponse>& res, std::string_view chosen,
                            std::string_view fallback) {
    if (chosen == STR_CODE_DETECT) {
        return getSiteCode(res, fallback);
    }
    return std::string(chosen);
}

std::string removeBlankBetweenTags(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    const auto* s = reinterpret_cast<const uint8_t*>(html.data());
    const int32_t length = static_cast<int32_t>(std::min<std::size_t>(html.size(), INT32_MAX));
    int32_t i = 0;
    while (i < length) {
        // Everything up to and with the next '>' is kept as it is.
        const void* close = std::memchr(html.data() + i, '>', static_cast<std::size_t>(length - i));
        const int32_t end =
            close ? static_cast<int32_t>(static_cast<const char*>(close) - html.data()) + 1 : length;
        out.append(html.data() + i, static_cast<std::size_t>(end - i));
        i = end;
        if (!close) {
            break;
        }
        // Skip a run of whitespace only when a "<" closes it.
        int32_t j = i;
        while (j < length) {
            int32_t next = j;
            UChar32 c;
            U8_NEXT(s, next, length, c);
            if (c < 0 || !isUnicodeSpace(c)) {
                break;
            }
            j = next;
        }
        if (j > i && j < length && html[j] == '<') {
            i = j;
        }
    }
    if (static_cast<std::size_t>(length) < html.size()) {
        out.append(html.substr(length));
    }
    return out;
}

}  // namespace tomewick

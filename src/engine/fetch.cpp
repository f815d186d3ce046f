#include "engine/fetch.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <unicode/utf8.h>

#include "engine/constants.h"
#include "engine/encoding.h"
#include "engine/log.h"

namespace tomewick {
namespace {

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyCloser {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using EasyPtr = std::unique_ptr<CURL, EasyCloser>;

struct Transfer {
    HttpResponse response;
    std::size_t maxBody = INT_MAX_BODY_BYTES;
    bool tooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->response.body.size() + n > t->maxBody) {
        t->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    t->response.body.append(data, n);
    return n;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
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

// One attempt; the error text when it produced no response.
std::optional<HttpResponse> fetchOnce(const std::string& url, int timeout, std::size_t maxBody,
                                      std::string& error) {
    EasyPtr easy(curl_easy_init());
    if (!easy) {
        error = "curl_easy_init failed";
        return std::nullopt;
    }
    CURL* c = easy.get();
    Transfer t;
    t.maxBody = maxBody;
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
    curl_easy_setopt(c, CURLOPT_USERAGENT, std::string(STR_USER_AGENT).c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 30L);
    // Cookies live as long as this one fetch: a site that sets one and redirects to the same page
    // (a common visitor check) would otherwise redirect until the limit. Nothing is kept afterwards.
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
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

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
            error = "page larger than " + std::to_string(maxBody) + " bytes, refused";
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

}  // namespace

bool isGoodResponse(const std::optional<HttpResponse>& res) {
    return res && res->status < 400;
}

bool pageDidNotArrive(const std::optional<HttpResponse>& res) {
    return !res || res->status >= 500 || res->status == 408 || res->status == 429;
}

std::optional<HttpResponse> getHtmlRequests(const std::string& url, int timeout, int _try) {
    return getHtmlRequests(url, timeout, _try, INT_MAX_BODY_BYTES);
}

std::optional<HttpResponse> getHtmlRequests(const std::string& url, int timeout, int _try,
                                            std::size_t maxBodyBytes) {
    initCurlOnce();
    // Zero would mean "no limit" to libcurl.
    timeout = std::max(timeout, 1);
    const int attempts = std::max(_try, 0) + 1;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        std::string error;
        auto res = fetchOnce(url, timeout, maxBodyBytes, error);
        if (res) {
            return res;
        }
        logLine("fetch " + url + ": attempt " + std::to_string(attempt) + " of " + std::to_string(attempts) +
                " failed: " + error);
    }
    return std::nullopt;
}

std::string getSiteCode(const std::optional<HttpResponse>& res, std::string_view code) {
    if (!isGoodResponse(res)) {
        return std::string(code);
    }
    std::string guess = upperAscii(detectEncoding(res->body));
    if (guess.empty()) {
        return std::string(code);
    }
    if (guess == "GB2312") {
        return "GB18030";
    }
    return guess;
}

std::string getHtmlContent(const HttpResponse& res, int delBlank, std::string_view code) {
    std::string text = decodeLenient(res.body, code);
    if (delBlank) {
        return removeBlankBetweenTags(text);
    }
    return text;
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
        const char ch = html[i];
        out.push_back(ch);
        ++i;
        if (ch != '>') {
            continue;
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

#pragma once

// The engine's only door to the network: one page by address, its encoding and its decoded text.

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/request_profile.h"

namespace tomewick {

class CookieJar;
class PageRenderer;

struct HttpResponse {
    long status = 0;
    std::string url;  // final address after redirects
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// Largest body accepted; a bigger one ends the fetch instead of filling memory.
inline constexpr std::size_t INT_MAX_BODY_BYTES = std::size_t{64} * 1024 * 1024;
// Largest chapter page: real ones are a few hundred kilobytes, and up to Thread of them are read at once.
inline constexpr std::size_t INT_MAX_CHAPTER_BODY_BYTES = std::size_t{8} * 1024 * 1024;

class MemoryHold;

struct FetchLimits {
    std::size_t maxBodyBytes = INT_MAX_BODY_BYTES;
    // When set, the body's bytes are taken from this hold's budget as they arrive.
    MemoryHold* hold = nullptr;
    // What the hold already holds for other pages; this body is taken on top of it.
    std::size_t holdBase = 0;
    // Set to the reason when the body was refused (over the limit, or the budget would not take it);
    // no further attempt is made then.
    std::string* refusal = nullptr;
};

// One attempt ends after this many times the time-out whatever arrives: the time-out itself only
// bounds each wait for data, so a server sending a byte now and then would hold a worker for ever.
inline constexpr int INT_ATTEMPT_DEADLINE_FACTOR = 4;

// While one lives on a thread, every fetch of that thread ends as soon as `*stop` is set (a transfer
// under way is abandoned, no attempt is retried and none starts) and returns no response: work a window
// gave up stops fetching instead of running on unseen. Scopes nest; the innermost one counts.
class FetchCancelScope {
public:
    explicit FetchCancelScope(const std::atomic<bool>* stop);
    ~FetchCancelScope();
    FetchCancelScope(const FetchCancelScope&) = delete;
    FetchCancelScope& operator=(const FetchCancelScope&) = delete;

private:
    const std::atomic<bool>* m_previous;
};

// True when the innermost FetchCancelScope of this thread has been told to stop.
bool fetchCancelled();

// What every fetch of a task or a window's job asks with: the site's request settings, the book's
// contents page (the Referer 目录页 stands for) and the task's cookies.
struct FetchContext {
    RequestProfile profile;
    std::string contentsUrl;
    std::shared_ptr<CookieJar> cookies;  // none: each fetch starts without cookies
    // The task's browser: pages of the kinds profile.render names are loaded there. None: all fetched.
    std::shared_ptr<PageRenderer> renderer;
};

// While one lives on a thread, that thread's fetches are for pages of this kind (contents walk,
// chapter capture): the render mode applies to those it names.
class PageKindScope {
public:
    explicit PageKindScope(PageKind kind);
    ~PageKindScope();
    PageKindScope(const PageKindScope&) = delete;
    PageKindScope& operator=(const PageKindScope&) = delete;

private:
    PageKind m_previous;
};

// While one lives on a thread, that thread's fetches ask with `context` (nullptr: the plain request).
// The work that runs on a thread is given the context of its task, as it is given its stop flag.
class FetchContextScope {
public:
    explicit FetchContextScope(const FetchContext* context);
    ~FetchContextScope();
    FetchContextScope(const FetchContextScope&) = delete;
    FetchContextScope& operator=(const FetchContextScope&) = delete;

private:
    const FetchContext* m_previous;
};

// The innermost context of this thread, or nullptr.
const FetchContext* currentFetchContext();

// A response with status < 400.
bool isGoodResponse(const std::optional<HttpResponse>& res);

// No response at all, a server error (5xx), or a server asking to come back later (408, 429):
// the page did not arrive and may well arrive on another try. A missing page (404) did arrive.
bool pageDidNotArrive(const std::optional<HttpResponse>& res);

// One GET with the fixed User-Agent (STR_USER_AGENT) or the thread's FetchContext; `_try` + 1 attempts at
// most, retried at once. Error statuses are returned as responses. Only http and https are fetched, also
// after a redirect. Safe to call from many threads at once.
std::optional<HttpResponse> getHtmlRequests(const std::string& url, int timeout = 15, int _try = 3);
// The same with a smaller body limit, for tests.
std::optional<HttpResponse> getHtmlRequests(const std::string& url, int timeout, int _try,
                                            std::size_t maxBodyBytes);
// The same within `limits`. A body over the limit ends the fetch: another attempt would be as large.
std::optional<HttpResponse> getHtmlRequests(const std::string& url, int timeout, int _try,
                                            const FetchLimits& limits);

// The charsets a response names for itself: the Content-Type header's, then those of <meta> tags
// near the top of the page, as written.
std::vector<std::string> declaredCharsets(const HttpResponse& res);

// The encoding of a good response by decidePageCode (its own bytes, then what it declares, then
// detection; never a bare guess like ASCII), upper case; `code` without a good response or a fit.
std::string getSiteCode(const std::optional<HttpResponse>& res, std::string_view code = "UTF-8");

// The body decoded with `code` (never fails); with `delBlank` whitespace between tags is removed.
std::string getHtmlContent(const HttpResponse& res, int delBlank = 1, std::string_view code = "UTF-8");

// "自动检测" resolved by detection on this response (fallback `fallback`); any other name returned as is.
std::string resolvePageCode(const std::optional<HttpResponse>& res, std::string_view chosen,
                            std::string_view fallback = "UTF-8");

// getHtmlContent(res, 1, resolvePageCode(res, chosen, fallback)) with the encoding put in `code`, the
// page decoded once: with "自动检测" the trial decoding that decides the encoding is kept as the text.
std::string decodePageContent(const HttpResponse& res, std::string_view chosen, std::string& code,
                              std::string_view fallback = "UTF-8");

// Removes every run of Unicode whitespace that lies between a ">" and the next "<".
std::string removeBlankBetweenTags(std::string_view html);

}  // namespace tomewick

#pragma once

// Cookies in the Netscape cookies.txt form that browser extensions export, and the jar one task's
// fetches share: the user's cookies go with every request they match, and what a site sets during
// the task stays for the rest of it. Cookie values are never written to a log.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace tomewick {

struct Cookie {
    std::string domain;  // as written: ".example.com" covers its subdomains
    bool includeSubdomains = false;
    std::string path = "/";
    bool secure = false;
    std::int64_t expires = 0;  // seconds since 1970; 0: for the session
    std::string name;
    std::string value;
    bool httpOnly = false;
    bool operator==(const Cookie&) const = default;
};

// The cookies of a cookies.txt text: seven TAB-separated fields a line (domain, subdomains flag, path,
// secure flag, expiry, name, value), "#HttpOnly_" before the domain of an HttpOnly one, "#" comments
// and blank lines skipped. Fails naming the first line that is none of these, and for a text without
// any cookie. Control characters in a field are refused: a line must not become two.
Result<std::vector<Cookie>> parseCookiesTxt(std::string_view text);

// One line of the same form (without a line end).
std::string cookieLine(const Cookie& cookie);
// A whole file: its header comment, then one line a cookie.
std::string cookiesTxt(const std::vector<Cookie>& cookies);

class CookieJar {
public:
    CookieJar() = default;
    explicit CookieJar(std::vector<Cookie> cookies);

    // Every cookie as a line for libcurl's cookie list.
    std::vector<std::string> lines() const;
    std::vector<Cookie> cookies() const;
    std::size_t size() const;
    // Takes the cookies a transfer ended with (lines as libcurl lists them): a cookie of the same
    // domain, path and name is replaced, a new one added.
    void merge(const std::vector<std::string>& lines);
    // The same with cookies already read.
    void add(const std::vector<Cookie>& cookies);

private:
    mutable std::mutex m_mutex;
    std::vector<Cookie> m_cookies;
};

}  // namespace tomewick

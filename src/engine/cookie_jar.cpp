#include "engine/cookie_jar.h"

#include <charconv>

namespace tomewick {
namespace {

constexpr std::string_view kHttpOnly = "#HttpOnly_";

bool hasControl(std::string_view field) {
    for (char c : field) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            return true;
        }
    }
    return false;
}

std::vector<std::string_view> tabFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (true) {
        const auto tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
        if (tab == std::string_view::npos) {
            return fields;
        }
        at = tab + 1;
    }
}

bool flag(std::string_view field, bool& out) {
    if (field == "TRUE" || field == "true") {
        out = true;
        return true;
    }
    if (field == "FALSE" || field == "false") {
        out = false;
        return true;
    }
    return false;
}

// A cookie line, or false when it is not one.
bool readLine(std::string_view line, Cookie& cookie) {
    if (line.starts_with(kHttpOnly)) {
        cookie.httpOnly = true;
        line.remove_prefix(kHttpOnly.size());
    }
    const std::vector<std::string_view> f = tabFields(line);
    if (f.size() != 7 || f[0].empty() || f[5].empty()) {
        return false;
    }
    for (std::string_view field : f) {
        if (hasControl(field)) {
            return false;
        }
    }
    cookie.domain = std::string(f[0]);
    cookie.path = f[2].empty() ? "/" : std::string(f[2]);
    cookie.name = std::string(f[5]);
    cookie.value = std::string(f[6]);
    const auto [end, error] = std::from_chars(f[4].data(), f[4].data() + f[4].size(), cookie.expires);
    // Some exporters write a fraction of a second.
    const bool expiresOk = error == std::errc() && (end == f[4].data() + f[4].size() || *end == '.');
    return flag(f[1], cookie.includeSubdomains) && flag(f[3], cookie.secure) && expiresOk;
}

bool sameCookie(const Cookie& a, const Cookie& b) {
    return a.domain == b.domain && a.path == b.path && a.name == b.name;
}

}  // namespace

Result<std::vector<Cookie>> parseCookiesTxt(std::string_view text) {
    using R = Result<std::vector<Cookie>>;
    std::vector<Cookie> cookies;
    int number = 0;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    while (!text.empty()) {
        ++number;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.find_first_not_of(" \t") == std::string_view::npos ||
            (line.starts_with("#") && !line.starts_with(kHttpOnly))) {
            continue;
        }
        Cookie cookie;
        if (!readLine(line, cookie)) {
            return R::failure("第" + std::to_string(number) +
                              "行不是 cookies.txt（Netscape 格式）的 Cookie：应为以 TAB 分隔的 7 项");
        }
        cookies.push_back(std::move(cookie));
    }
    if (cookies.empty()) {
        return R::failure("文件中没有 Cookie（应为浏览器扩展导出的 cookies.txt，Netscape 格式）");
    }
    return cookies;
}

std::string cookieLine(const Cookie& c) {
    return (c.httpOnly ? std::string(kHttpOnly) : std::string()) + c.domain + "\t" +
           (c.includeSubdomains ? "TRUE" : "FALSE") + "\t" + c.path + "\t" + (c.secure ? "TRUE" : "FALSE") +
           "\t" + std::to_string(c.expires) + "\t" + c.name + "\t" + c.value;
}

std::string cookiesTxt(const std::vector<Cookie>& cookies) {
    std::string text = "# Netscape HTTP Cookie File\n";
    for (const Cookie& c : cookies) {
        text += cookieLine(c) + "\n";
    }
    return text;
}

CookieJar::CookieJar(std::vector<Cookie> cookies) : m_cookies(std::move(cookies)) {}

std::vector<std::string> CookieJar::lines() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> lines;
    lines.reserve(m_cookies.size());
    for (const Cookie& c : m_cookies) {
        lines.push_back(cookieLine(c));
    }
    return lines;
}

std::vector<Cookie> CookieJar::cookies() const {
    std::lock_guard lock(m_mutex);
    return m_cookies;
}

std::size_t CookieJar::size() const {
    std::lock_guard lock(m_mutex);
    return m_cookies.size();
}

void CookieJar::merge(const std::vector<std::string>& lines) {
    std::vector<Cookie> cookies;
    for (const std::string& line : lines) {
        Cookie cookie;
        if (readLine(line, cookie)) {
            cookies.push_back(std::move(cookie));
        }
    }
    add(cookies);
}

void CookieJar::add(const std::vector<Cookie>& cookies) {
    std::lock_guard lock(m_mutex);
    for (const Cookie& cookie : cookies) {
        bool replaced = false;
        for (Cookie& kept : m_cookies) {
            if (sameCookie(kept, cookie)) {
                kept = cookie;
                replaced = true;
            }
        }
        if (!replaced) {
            m_cookies.push_back(cookie);
        }
    }
}

}  // namespace tomewick

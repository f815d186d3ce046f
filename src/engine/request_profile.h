#pragma once

// How a site's pages are asked for beyond the fixed request: its own User-Agent, a Referer, further
// headers and a proxy. Every value is checked before it reaches a request, so a stored or typed value
// can never add a header line of its own.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace tomewick {

// The Referer value that stands for the book's contents page, as a reader's browser sends it when
// following a chapter link.
inline constexpr std::string_view STR_REFERER_CONTENTS = "目录页";

struct RequestHeader {
    std::string name;
    std::string value;
    bool operator==(const RequestHeader&) const = default;
};

// Which pages are loaded in the browser ("浏览器渲染") rather than read as the server sent them.
enum RenderMode : int { RENDER_NONE = 0, RENDER_CONTENTS = 1, RENDER_CHAPTERS = 2, RENDER_BOTH = 3 };
// What a fetch is for, so the render mode can tell.
enum class PageKind { Other, Contents, Chapter };
bool rendersPage(int render, PageKind kind);
// "不使用", "目录页", "章节页", "目录页和章节页": the choices as the windows show them.
inline constexpr std::array<std::string_view, 4> STRS_RENDER_MODES = {"不使用", "目录页", "章节页",
                                                                      "目录页和章节页"};

struct RequestProfile {
    std::string userAgent;  // empty: the program's own
    std::string referer;    // empty: none; STR_REFERER_CONTENTS; or an address sent as it is
    std::vector<RequestHeader> headers;
    std::string proxy;  // http://, https://, socks5:// or socks5h:// host[:port]; empty: none
    int render = RENDER_NONE;

    bool empty() const {
        return userAgent.empty() && referer.empty() && headers.empty() && proxy.empty() &&
               render == RENDER_NONE;
    }
    bool operator==(const RequestProfile&) const = default;
};

// A header name is a token (letters, digits and !#$%&'*+-.^_`|~), at most 256 bytes; Host,
// Content-Length, Transfer-Encoding and Connection belong to the transfer, Cookie to the cookie file.
Status checkHeaderName(std::string_view name);
// A value holds no control character but tab (no CR, LF or NUL), at most 8192 bytes.
Status checkHeaderValue(std::string_view value);
// "http://host:port" and the like; empty passes.
Status checkProxy(std::string_view proxy);

// "Name: Value" (blanks around the value dropped), checked.
Result<RequestHeader> parseHeaderLine(std::string_view line);
// One header a line; blank lines are skipped, the first bad one fails naming its line.
Result<std::vector<RequestHeader>> parseHeaderLines(std::string_view text);
// The headers as parseHeaderLines reads them, "\n" between lines.
std::string headerLines(const std::vector<RequestHeader>& headers);

// Said after a 401 or 403: what a site that refuses a plain request may want.
inline constexpr std::string_view STR_REFUSAL_HINT =
    "，网站可能要求登录的 Cookie、来源页（Referer）或浏览器标识";

// "（服务器拒绝访问（403）…）" after a failure with that status, "（HTTP 500）" for another error; empty
// for none.
std::string refusalNote(long status);

// Adds a header given on its own: User-Agent and Referer (any case) set those fields, any other is
// added, replacing one of the same name.
void addRequestHeader(RequestProfile& profile, RequestHeader header);

// The Referer of a request for `url` whose book's contents page is `contentsUrl`: none for the
// contents page itself or when the profile names none.
std::string refererFor(const RequestProfile& profile, std::string_view url, std::string_view contentsUrl);

}  // namespace tomewick

#include "engine/request_profile.h"

#include <array>

#include "engine/ascii.h"

namespace tomewick {
namespace {

constexpr std::size_t kMaxNameBytes = 256;
constexpr std::size_t kMaxValueBytes = 8192;

bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

}  // namespace

Status checkHeaderName(std::string_view name) {
    if (name.empty()) {
        return Status::failure("请求头缺少名称");
    }
    if (name.size() > kMaxNameBytes) {
        return Status::failure("请求头名称过长");
    }
    for (char c : name) {
        if (!isTokenChar(c)) {
            return Status::failure("请求头名称含有不允许的字符：" + std::string(name));
        }
    }
    static constexpr std::array kTransfer = {"Host", "Content-Length", "Transfer-Encoding", "Connection"};
    for (const char* reserved : kTransfer) {
        if (equalsNoCase(name, reserved)) {
            return Status::failure("请求头 " + std::string(name) + " 由程序自己发送，不能设置");
        }
    }
    if (equalsNoCase(name, "Cookie")) {
        return Status::failure("Cookie 请从 cookies.txt 文件导入，不能写在请求头中");
    }
    return success();
}

Status checkHeaderValue(std::string_view value) {
    if (value.size() > kMaxValueBytes) {
        return Status::failure("请求头的值过长");
    }
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F) {
            return Status::failure("请求头的值不能含有换行或控制字符");
        }
    }
    return success();
}

Status checkProxy(std::string_view proxy) {
    if (proxy.empty()) {
        return success();
    }
    for (char c : proxy) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) {
            return Status::failure("代理地址不能含有空白或控制字符");
        }
    }
    static constexpr std::array kSchemes = {"http://", "https://", "socks5://", "socks5h://"};
    for (std::string_view scheme : kSchemes) {
        if (startsWithNoCase(proxy, scheme)) {
            if (proxy.size() == scheme.size() || proxy[scheme.size()] == '/' || proxy[scheme.size()] == ':') {
                return Status::failure("代理地址缺少主机：" + std::string(proxy));
            }
            return success();
        }
    }
    return Status::failure("代理地址须以 http://、https://、socks5:// 或 socks5h:// 开头：" +
                           std::string(proxy));
}

Result<RequestHeader> parseHeaderLine(std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
        return Result<RequestHeader>::failure("请求头需要“名称: 值”形式：" + std::string(trimmed(line)));
    }
    RequestHeader header{std::string(trimmed(line.substr(0, colon))),
                         std::string(trimmed(line.substr(colon + 1)))};
    if (Status name = checkHeaderName(header.name); !name) {
        return Result<RequestHeader>::failure(name.error());
    }
    if (Status value = checkHeaderValue(header.value); !value) {
        return Result<RequestHeader>::failure(value.error());
    }
    return header;
}

Result<std::vector<RequestHeader>> parseHeaderLines(std::string_view text) {
    std::vector<RequestHeader> headers;
    int number = 0;
    while (!text.empty() || number == 0) {
        ++number;
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (trimmed(line).empty()) {
            if (text.empty()) {
                break;
            }
            continue;
        }
        auto header = parseHeaderLine(line);
        if (!header) {
            return Result<std::vector<RequestHeader>>::failure("第" + std::to_string(number) + "行：" +
                                                               header.error());
        }
        headers.push_back(std::move(*header));
    }
    return headers;
}

std::string headerLines(const std::vector<RequestHeader>& headers) {
    std::string text;
    for (const RequestHeader& h : headers) {
        if (!text.empty()) {
            text += '\n';
        }
        text += h.name + ": " + h.value;
    }
    return text;
}

void addRequestHeader(RequestProfile& profile, RequestHeader header) {
    if (equalsNoCase(header.name, "User-Agent")) {
        profile.userAgent = std::move(header.value);
        return;
    }
    if (equalsNoCase(header.name, "Referer")) {
        profile.referer = std::move(header.value);
        return;
    }
    for (RequestHeader& kept : profile.headers) {
        if (equalsNoCase(kept.name, header.name)) {
            kept.value = std::move(header.value);
            return;
        }
    }
    profile.headers.push_back(std::move(header));
}

bool rendersPage(int render, PageKind kind) {
    switch (kind) {
        case PageKind::Contents:
            return render == RENDER_CONTENTS || render == RENDER_BOTH;
        case PageKind::Chapter:
            return render == RENDER_CHAPTERS || render == RENDER_BOTH;
        case PageKind::Other:
            break;
    }
    return false;
}

std::string refusalNote(long status) {
    if (status == 401 || status == 403) {
        return "（服务器拒绝访问（" + std::to_string(status) + "）" + std::string(STR_REFUSAL_HINT) + "）";
    }
    if (status >= 400) {
        return "（HTTP " + std::to_string(status) + "）";
    }
    return {};
}

std::string refererFor(const RequestProfile& profile, std::string_view url, std::string_view contentsUrl) {
    if (profile.referer != STR_REFERER_CONTENTS) {
        return profile.referer;
    }
    if (contentsUrl.empty() || url == contentsUrl) {
        return {};
    }
    return std::string(contentsUrl);
}

}  // namespace tomewick

#include "engine/fetch.h"

namespace tomewick {

bool isGoodResponse(const std::optional<HttpResponse>& res) {
    return res && res->status < 400;
}

std::optional<HttpResponse> getHtmlRequests(const std::string& url, int timeout, int _try) {
    return getHtmlRequests(url, timeout, _try, INT_MAX_BODY_BYTES);
}

std::optional<HttpResponse> getHtmlRequests(const std::string&, int, int, std::size_t) {
    return std::nullopt;
}

std::string getSiteCode(const std::optional<HttpResponse>&, std::string_view code) {
    return std::string(code);
}

std::string getHtmlContent(const HttpResponse& res, int, std::string_view) {
    return res.body;
}

std::string resolvePageCode(const std::optional<HttpResponse>&, std::string_view chosen, std::string_view) {
    return std::string(chosen);
}

std::string removeBlankBetweenTags(std::string_view html) {
    return std::string(html);
}

}  // namespace tomewick

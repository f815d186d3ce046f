#include "engine/url.h"

namespace tomewick {

std::string getDomainFromeUrl(std::string_view url, int) {
    return std::string(url);
}
std::string joinURL(std::string_view url, std::string_view) {
    return std::string(url);
}
std::string getWholeURL(std::string_view url, std::string_view) {
    return std::string(url);
}

}  // namespace tomewick

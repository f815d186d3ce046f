#include "demo_site.h"

namespace tomewick::demo {

struct DemoSite::Impl {
    DemoOptions options;
    std::vector<DemoBook> books;
};

DemoSite::DemoSite(DemoOptions options) : m_impl(std::make_unique<Impl>()) {
    m_impl->options = options;
}
DemoSite::~DemoSite() = default;
int DemoSite::start(int) {
    return -1;
}
void DemoSite::stop() {}
std::string DemoSite::url(const std::string& path) const {
    return "http://127.0.0.1:0" + path;
}
int DemoSite::requestCount() const {
    return 0;
}
const std::vector<DemoBook>& DemoSite::books() const {
    return m_impl->books;
}
std::string DemoSite::chapterText(const std::string&, int) const {
    return {};
}

}  // namespace tomewick::demo

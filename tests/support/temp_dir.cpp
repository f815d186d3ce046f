#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace tomewick::test {

TempDir::TempDir(const std::string& prefix) {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         (prefix + "-" + std::to_string(rd()) + std::to_string(attempt));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            m_path = candidate;
            return;
        }
    }
    std::abort();
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::filesystem::path realPagesDir() {
    const char* env = std::getenv("TOMEWICK_REAL_PAGES");
    if (env && std::filesystem::is_directory(env)) {
        return env;
    }
    return {};
}

std::filesystem::path sourceDir() {
    const char* env = std::getenv("TOMEWICK_SOURCE_DIR");
    return env ? std::filesystem::path(env) : std::filesystem::path(TOMEWICK_TEST_SOURCE_DIR);
}

}  // namespace tomewick::test

#include "engine/book_images.h"

#include <array>
#include <fstream>
#include <system_error>

#include "engine/fetch.h"
#include "engine/file_utils.h"
#include "engine/memory_budget.h"

namespace tomewick {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 4> kExtensions = {"jpg", "png", "gif", "webp"};

}  // namespace

std::string imageMediaType(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xD8\xFF")) {
        return "image/jpeg";
    }
    if (bytes.starts_with("\x89PNG\r\n\x1A\n")) {
        return "image/png";
    }
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) {
        return "image/gif";
    }
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
        return "image/webp";
    }
    return {};
}

std::string imageExtension(std::string_view mediaType) {
    if (mediaType == "image/jpeg") {
        return "jpg";
    }
    if (mediaType.starts_with("image/")) {
        const std::string_view sub = mediaType.substr(6);
        for (std::string_view ext : kExtensions) {
            if (ext == sub) {
                return std::string(ext);
            }
        }
    }
    return {};
}

std::optional<std::string> readImageBytes(const fs::path& file, std::size_t maxBytes) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size > maxBytes) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) || imageMediaType(bytes).empty()) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<fs::path> findCoverFile(const fs::path& save) {
    for (std::string_view ext : kExtensions) {
        std::error_code ec;
        const fs::path file = save / ("cover." + std::string(ext));
        if (fs::is_regular_file(file, ec)) {
            return file;
        }
    }
    return std::nullopt;
}

Result<std::string> fetchImageBytes(const std::string& url, std::size_t maxBytes, int timeout, int tries) {
    using R = Result<std::string>;
    MemoryHold hold;
    std::string refusal;
    FetchLimits limits;
    limits.maxBodyBytes = maxBytes;
    limits.hold = &hold;
    limits.refusal = &refusal;
    auto response = getHtmlRequests(url, timeout, tries, limits);
    if (!refusal.empty()) {
        return R::failure(refusal);
    }
    if (!isGoodResponse(response)) {
        return R::failure(response ? "服务器返回 " + std::to_string(response->status)
                                   : std::string("无法连接"));
    }
    if (imageMediaType(response->body).empty()) {
        return R::failure("不是图片");
    }
    return std::move(response->body);
}

Result<fs::path> writeImageFile(const fs::path& stem, std::string_view bytes) {
    const std::string type = imageMediaType(bytes);
    if (type.empty()) {
        return Result<fs::path>::failure("不是图片");
    }
    fs::path file = stem;
    file += "." + imageExtension(type);
    if (Status written = writeFileAtomically(file, bytes); !written) {
        return Result<fs::path>::failure(written.error());
    }
    return file;
}

Result<fs::path> fetchImageFile(const std::string& url, const fs::path& stem, std::size_t maxBytes,
                                int timeout, int tries) {
    auto bytes = fetchImageBytes(url, maxBytes, timeout, tries);
    if (!bytes) {
        return Result<fs::path>::failure(bytes.error());
    }
    return writeImageFile(stem, *bytes);
}

Result<fs::path> fetchCoverFile(const std::string& url, const fs::path& save, int timeout, int tries) {
    if (auto present = findCoverFile(save)) {
        return *present;
    }
    if (url.empty()) {
        return Result<fs::path>::failure("没有封面网址");
    }
    return fetchImageFile(url, save / "cover", INT_MAX_COVER_BYTES, timeout, tries);
}

}  // namespace tomewick

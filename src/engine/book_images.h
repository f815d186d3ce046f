#pragma once

// The images of a book: its cover fetched once into the save folder beside the chapter files
// ("cover.jpg", "cover.png" …) and found there again by every later output.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace tomewick {

// A cover larger than this is not taken: a site's covers are a few hundred kilobytes.
inline constexpr std::size_t INT_MAX_COVER_BYTES = std::size_t{5} * 1024 * 1024;

// The media type the bytes begin like (JPEG, PNG, GIF, WebP, SVG is not taken), or empty.
std::string imageMediaType(std::string_view bytes);
// "jpg", "png", "gif", "webp" for those media types, empty otherwise.
std::string imageExtension(std::string_view mediaType);

// The bytes of an image file when it is one and not larger than `maxBytes`.
std::optional<std::string> readImageBytes(const std::filesystem::path& file, std::size_t maxBytes);

// The cover image in the save folder, or nullopt when it holds none.
std::optional<std::filesystem::path> findCoverFile(const std::filesystem::path& save);

// One image's bytes: one GET of at most `maxBytes` within the page memory budget; fails unless the
// answer is an image.
Result<std::string> fetchImageBytes(const std::string& url, std::size_t maxBytes, int timeout, int tries);
// The bytes written to `stem` with the extension of their type; the file.
Result<std::filesystem::path> writeImageFile(const std::filesystem::path& stem, std::string_view bytes);

// One image fetched into `file` without its extension ("<save>/cover"): one GET of at most `maxBytes`
// within the page memory budget, kept (with the extension of its type) only when it is an image.
Result<std::filesystem::path> fetchImageFile(const std::string& url, const std::filesystem::path& stem,
                                             std::size_t maxBytes, int timeout, int tries);

// The cover fetched into the save folder as "cover.<ext>" when it holds none yet: one GET of at most
// INT_MAX_COVER_BYTES within the page memory budget, kept only when it is an image. The file, or why
// there is none.
Result<std::filesystem::path> fetchCoverFile(const std::string& url, const std::filesystem::path& save,
                                             int timeout, int tries);

}  // namespace tomewick

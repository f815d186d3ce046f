#pragma once

// Illustrations inside a chapter's text: each <img> of the content element stands in the text as a
// line "[插图：FILE]", its image fetched with the chapter into the save folder's images/ folder, named
// by the chapter's number and its order ("02-1.png"). An image that does not arrive never fails its
// chapter: it is listed in images/missing.txt and fetched again before the book is made.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gumbo.h>

namespace tomewick {

inline constexpr std::string_view STR_IMAGES_FOLDER = "images";
inline constexpr std::string_view STR_MISSING_IMAGES_FILE = "missing.txt";
inline constexpr std::size_t INT_MAX_IMAGE_BYTES = std::size_t{10} * 1024 * 1024;

// What an <img> shows as a lazy-loading page writes it: data-src, data-original, the first srcset
// candidate, then src. Empty for none and for data: addresses.
std::string illustrationAddress(const GumboNode* img);

// "[插图：FILE]" and back (nullopt for any other line).
std::string illustrationLine(std::string_view file);
std::optional<std::string> illustrationFile(std::string_view line);

// The marker of the n-th image (1-based) while the chapter's text is read, before its file is known.
std::string illustrationMarker(std::size_t n);

// "02-1.png": what stands before the first blank of the chapter file's name, "-", the order, "." ext.
std::string illustrationName(std::string_view chapterFile, std::size_t order, std::string_view extension);

struct MissingImage {
    std::string file;  // inside images/
    std::string url;
};

// Fetches the images (addresses in marker order) into <save>/images and puts their names in place
// of the markers. Those that do not arrive keep a name by their address's extension and are added
// to images/missing.txt.
std::string placeIllustrations(std::string text, const std::vector<std::string>& urls,
                               const std::filesystem::path& save, std::string_view chapterFile, int timeout,
                               int tries, std::vector<MissingImage>* missing = nullptr);

// The list of images still to fetch.
std::vector<MissingImage> readMissingImages(const std::filesystem::path& save);
// Each listed image tried once more; the list keeps those that still do not arrive, which are returned.
std::vector<MissingImage> retryMissingImages(const std::filesystem::path& save, int timeout, int tries);

// The images the chapter files name that lie in <save>/images, in order, each once.
std::vector<std::filesystem::path> illustrationFiles(const std::filesystem::path& save,
                                                     const std::vector<std::filesystem::path>& chapterFiles,
                                                     const std::string& code);

}  // namespace tomewick

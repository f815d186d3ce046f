#include "engine/chapter_images.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>

#include "engine/book_images.h"
#include "engine/directory.h"
#include "engine/file_utils.h"
#include "engine/html_tree.h"
#include "engine/text_lines.h"

namespace tomewick {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLinePrefix = "[插图：";
constexpr std::string_view kLineSuffix = "]";

// Workers of one task append to the same list.
std::mutex& missingListMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string attributeText(const GumboNode* node, std::string_view name) {
    const GumboAttribute* a = html::findAttribute(node, name);
    return a != nullptr ? trimName(a->value) : std::string();
}

// "jpg", "png", "gif", "webp" from the address's path; "jpg" when it says none of them.
std::string extensionOfAddress(std::string_view url) {
    std::string path(url.substr(0, url.find_first_of("?#")));
    const std::size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    for (char& c : ext) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (ext == "jpeg") {
        return "jpg";
    }
    return ext == "png" || ext == "gif" || ext == "webp" || ext == "jpg" ? ext : "jpg";
}

void writeMissingList(const fs::path& save, const std::vector<MissingImage>& list) {
    const fs::path file = save / STR_IMAGES_FOLDER / STR_MISSING_IMAGES_FILE;
    std::error_code ec;
    if (list.empty()) {
        fs::remove(file, ec);
        return;
    }
    std::string text;
    for (const MissingImage& m : list) {
        text += m.file + "\t" + m.url + "\n";
    }
    (void)writeFileAtomically(file, text);
}

}  // namespace

std::string illustrationAddress(const GumboNode* img) {
    for (std::string_view name : {"data-src", "data-original"}) {
        if (std::string v = attributeText(img, name); !v.empty()) {
            return v.starts_with("data:") ? std::string() : v;
        }
    }
    if (std::string set = attributeText(img, "srcset"); !set.empty()) {
        std::string first = set.substr(0, set.find(','));
        first = trimName(first.substr(0, first.find_first_of(" \t")));
        if (!first.empty() && !first.starts_with("data:")) {
            return first;
        }
    }
    std::string src = attributeText(img, "src");
    return src.starts_with("data:") ? std::string() : src;
}

std::string illustrationLine(std::string_view file) {
    return std::string(kLinePrefix) + std::string(file) + std::string(kLineSuffix);
}

std::optional<std::string> illustrationFile(std::string_view line) {
    std::string trimmed = trimName(line);
    // The traditional form is the line after a conversion to traditional characters.
    for (std::string_view prefix : {kLinePrefix, std::string_view("[插圖：")}) {
        if (trimmed.starts_with(prefix) && trimmed.ends_with(kLineSuffix) &&
            trimmed.size() > prefix.size() + kLineSuffix.size()) {
            return trimmed.substr(prefix.size(), trimmed.size() - prefix.size() - kLineSuffix.size());
        }
    }
    return std::nullopt;
}

std::string illustrationMarker(std::size_t n) {
    return illustrationLine("#" + std::to_string(n));
}

std::string illustrationName(std::string_view chapterFile, std::size_t order, std::string_view extension) {
    std::string stem(chapterFile.substr(0, chapterFile.find(' ')));
    if (stem.ends_with(".txt")) {
        stem.resize(stem.size() - 4);
    }
    return legalFileName(stem) + "-" + std::to_string(order) + "." + std::string(extension);
}

std::string placeIllustrations(std::string text, const std::vector<std::string>& urls, const fs::path& save,
                               std::string_view chapterFile, int timeout, int tries,
                               std::vector<MissingImage>* missing) {
    if (urls.empty()) {
        return text;
    }
    const fs::path folder = save / STR_IMAGES_FOLDER;
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::vector<MissingImage> failed;
    for (std::size_t n = 1; n <= urls.size(); ++n) {
        const std::string& url = urls[n - 1];
        std::string name;
        if (auto bytes = fetchImageBytes(url, INT_MAX_IMAGE_BYTES, timeout, tries)) {
            name = illustrationName(chapterFile, n, imageExtension(imageMediaType(*bytes)));
            if (!writeFileAtomically(folder / name, *bytes)) {
                failed.push_back({name, url});
            }
        } else {
            name = illustrationName(chapterFile, n, extensionOfAddress(url));
            failed.push_back({name, url});
        }
        const std::string marker = illustrationMarker(n);
        if (const std::size_t at = text.find(marker); at != std::string::npos) {
            text.replace(at, marker.size(), illustrationLine(name));
        }
    }
    if (!failed.empty()) {
        std::lock_guard lock(missingListMutex());
        std::vector<MissingImage> list = readMissingImages(save);
        for (const MissingImage& m : failed) {
            if (std::ranges::none_of(list, [&](const MissingImage& o) { return o.file == m.file; })) {
                list.push_back(m);
            }
        }
        writeMissingList(save, list);
        if (missing != nullptr) {
            missing->insert(missing->end(), failed.begin(), failed.end());
        }
    }
    return text;
}

std::vector<MissingImage> readMissingImages(const fs::path& save) {
    std::vector<MissingImage> list;
    std::ifstream in(save / STR_IMAGES_FOLDER / STR_MISSING_IMAGES_FILE, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos && tab > 0) {
            list.push_back({line.substr(0, tab), line.substr(tab + 1)});
        }
    }
    return list;
}

std::vector<MissingImage> retryMissingImages(const fs::path& save, int timeout, int tries) {
    std::lock_guard lock(missingListMutex());
    std::vector<MissingImage> still;
    for (const MissingImage& m : readMissingImages(save)) {
        auto bytes = fetchImageBytes(m.url, INT_MAX_IMAGE_BYTES, timeout, tries);
        if (!bytes || !writeFileAtomically(save / STR_IMAGES_FOLDER / m.file, *bytes)) {
            still.push_back(m);
        }
    }
    writeMissingList(save, still);
    return still;
}

std::vector<fs::path> illustrationFiles(const fs::path& save, const std::vector<fs::path>& chapterFiles,
                                        const std::string& code) {
    std::vector<fs::path> files;
    std::set<std::string> seen;
    for (const fs::path& chapter : chapterFiles) {
        auto text = getTextfileContent(chapter, code);
        if (!text || text->find(kLinePrefix) == std::string::npos) {
            continue;
        }
        for (std::string_view line : splitLines(*text)) {
            auto file = illustrationFile(line);
            std::error_code ec;
            if (file && fs::path(*file).filename() == fs::path(*file) && seen.insert(*file).second &&
                fs::is_regular_file(save / STR_IMAGES_FOLDER / *file, ec)) {
                files.push_back(save / STR_IMAGES_FOLDER / *file);
            }
        }
    }
    return files;
}

}  // namespace tomewick

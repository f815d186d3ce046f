#pragma once

// ZIP archives by libzip, written to a temporary name and renamed into place.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/result.h"

namespace tomewick {

struct ZipMember {
    std::string name;            // name inside the archive, "/" separated
    std::string data;            // content when `file` is empty
    std::filesystem::path file;  // content read from this file when set
    bool store = false;          // stored without compression instead of deflated
};

// Writes the archive anew with the members in order.
Status writeZipArchive(const std::filesystem::path& target, const std::vector<ZipMember>& members);

struct ZipEntry {
    std::string name;
    std::string data;
    bool stored = false;
};

// Every member of an archive in order (for checks and tests).
Result<std::vector<ZipEntry>> readZipArchive(const std::filesystem::path& archive);

}  // namespace tomewick

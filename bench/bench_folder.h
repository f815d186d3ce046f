#pragma once

// A program folder of its own in the temporary folder for one benchmark run, removed afterwards.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "storage/program_folder.h"

namespace tomewick::bench {

struct BenchFolder {
    std::filesystem::path dir;
    ProgramFolder folder;
    BenchFolder(const std::string& prefix, const std::string& name) {
        dir = std::filesystem::temp_directory_path() / (prefix + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "download");
        folder = programFolderAt(dir);
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
};

}  // namespace tomewick::bench

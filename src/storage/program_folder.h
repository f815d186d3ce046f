#pragma once

// Where the program reads its resources and keeps its data.

#include <filesystem>
#include <string_view>

namespace tomewick {

struct ProgramFolder {
    std::filesystem::path resources;  // images/, help/, template/ are read here
    std::filesystem::path data;       // system.db, task.db, download/, ErrorDatas.ini are written here

    std::filesystem::path database(std::string_view name) const;  // data / name
    std::filesystem::path downloadDir() const;                    // data / "download"
    std::filesystem::path imagesDir() const;                      // resources / "images"
    std::filesystem::path helpDir() const;                        // resources / "help"
    std::filesystem::path templateDir() const;                    // resources / "template"
    std::filesystem::path errorFile() const;                      // data / "ErrorDatas.ini"
};

// The folder of the running executable; when it is not writable, data goes to $XDG_DATA_HOME/tomewick
// (default ~/.local/share/tomewick, created) while resources stay beside the executable.
ProgramFolder locateProgramFolder(const std::filesystem::path& executableDir);

// The folder of /proc/self/exe; the current working directory when that is unknown.
std::filesystem::path currentExecutableDir();

// Resources and data both in dir (tests, --program-dir).
ProgramFolder programFolderAt(const std::filesystem::path& dir);

}  // namespace tomewick

#include "storage/program_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace tomewick {

namespace fs = std::filesystem;

fs::path ProgramFolder::database(std::string_view name) const {
    return data / fs::path(std::string(name));
}
fs::path ProgramFolder::downloadDir() const {
    return data / "download";
}
fs::path ProgramFolder::imagesDir() const {
    return resources / "images";
}
fs::path ProgramFolder::helpDir() const {
    return resources / "help";
}
fs::path ProgramFolder::templateDir() const {
    return resources / "template";
}
fs::path ProgramFolder::errorFile() const {
    return data / "ErrorDatas.ini";
}

namespace {

bool isWritableDir(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

fs::path userDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute()) {
        return fs::path(xdg) / "tomewick";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return fs::path(home) / ".local" / "share" / "tomewick";
    }
    return {};
}

}  // namespace

ProgramFolder locateProgramFolder(const fs::path& executableDir) {
    ProgramFolder folder = programFolderAt(executableDir);
    if (isWritableDir(executableDir)) {
        return folder;
    }
    fs::path fallback = userDataDir();
    if (fallback.empty()) {
        return folder;
    }
    std::error_code ec;
    fs::create_directories(fallback, ec);
    if (isWritableDir(fallback)) {
        folder.data = fallback;
        // The build lays out download/ only beside the executable; new tasks' save folders go under it.
        fs::create_directory(folder.downloadDir(), ec);
    }
    return folder;
}

fs::path currentExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty() && exe.has_parent_path()) {
        return exe.parent_path();
    }
    fs::path cwd = fs::current_path(ec);
    return ec ? fs::path(".") : cwd;
}

ProgramFolder programFolderAt(const fs::path& dir) {
    return ProgramFolder{dir, dir};
}

}  // namespace tomewick

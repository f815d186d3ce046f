#include "storage/program_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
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
fs::path ProgramFolder::startNoteOffFile() const {
    return data / "readme-off";
}

bool startNoteWanted(const ProgramFolder& folder) {
    std::error_code ec;
    return fs::exists(folder.helpDir() / "readme.txt", ec) && !fs::exists(folder.startNoteOffFile(), ec);
}

bool turnStartNoteOff(const ProgramFolder& folder) {
    const fs::path from = folder.helpDir() / "readme.txt";
    std::error_code ec;
    if (!fs::exists(from, ec)) {
        return true;
    }
    // An older turned-off note is replaced by this one.
    fs::rename(from, folder.helpDir() / "meread.txt", ec);
    if (!ec) {
        return true;
    }
    std::ofstream mark(folder.startNoteOffFile(), std::ios::binary | std::ios::trunc);
    return static_cast<bool>(mark);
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

namespace {

// Data in the user's folder when it can be made; `folder` is left as it is otherwise.
void moveDataToUserFolder(ProgramFolder& folder) {
    fs::path userDir = userDataDir();
    if (userDir.empty()) {
        return;
    }
    std::error_code ec;
    fs::create_directories(userDir, ec);
    if (isWritableDir(userDir)) {
        folder.data = userDir;
        // Save folders of new tasks are made one level below download/, so it must be there.
        fs::create_directory(folder.downloadDir(), ec);
    }
}

std::optional<fs::path> installedResources(const fs::path& executableDir) {
    std::error_code ec;
    if (fs::is_directory(executableDir / "images", ec)) {
        return std::nullopt;
    }
    const fs::path shared = (executableDir / INSTALLED_RESOURCES).lexically_normal();
    if (fs::is_directory(shared / "images", ec)) {
        return shared;
    }
    return std::nullopt;
}

}  // namespace

ProgramFolder locateProgramFolder(const fs::path& executableDir) {
    if (auto shared = installedResources(executableDir)) {
        ProgramFolder folder{*shared, *shared};
        moveDataToUserFolder(folder);
        return folder;
    }
    ProgramFolder folder = programFolderAt(executableDir);
    if (!isWritableDir(executableDir)) {
        moveDataToUserFolder(folder);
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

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
    // Marks the start-up note as turned off where help/ cannot be written (an installed program).
    std::filesystem::path startNoteOffFile() const;  // data / "readme-off"
};

// help/readme.txt is there and the note was not turned off in the data folder.
bool startNoteWanted(const ProgramFolder& folder);

// Turns the start-up note off: help/readme.txt becomes help/meread.txt, or, where help/ is read-only,
// a mark in the data folder says so. False when neither could be written.
bool turnStartNoteOff(const ProgramFolder& folder);

// Where the running program keeps its things:
// - a build or portable folder (images/ beside the executable): resources there, and data there too
//   while it is writable, else in $XDG_DATA_HOME/tomewick (default ~/.local/share/tomewick, created);
// - an installed program (no images/ beside it, `../share/tomewick` above it): resources there and data
//   always in the user's folder, even when bin/ could be written (as root), so the install stays clean.
ProgramFolder locateProgramFolder(const std::filesystem::path& executableDir);

// The read-only data of an installed program, relative to its bin/ folder.
inline constexpr const char* INSTALLED_RESOURCES = "../share/tomewick";

// The folder of /proc/self/exe; the current working directory when that is unknown.
std::filesystem::path currentExecutableDir();

// Resources and data both in dir (tests, --program-dir).
ProgramFolder programFolderAt(const std::filesystem::path& dir);

}  // namespace tomewick

// The program folder behind every command that reads or writes the databases.

#include <filesystem>

#include "commands.h"

namespace tomewick::cli {

ProgramFolder cliProgramFolder(const CliContext& context) {
    if (context.programDir.empty()) {
        return locateProgramFolder(currentExecutableDir());
    }
    ProgramFolder folder = programFolderAt(context.programDir);
    // A folder holding only data (as the windows keep it when the program's own folder is not
    // writable) has no templates: books are then made from those beside the program, as the windows do.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder.templateDir(), ec)) {
        folder.resources = currentExecutableDir();
    }
    return folder;
}

}  // namespace tomewick::cli

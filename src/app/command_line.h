#pragma once

// The window program's own options, read before any window exists.

#include <optional>

namespace tomewick {

// --help or --version prints to standard output and gives the exit code 0; otherwise nothing is printed
// and the window opens (Qt's own options, such as -platform, are left to QApplication).
std::optional<int> handleCommandLine(int argc, char* argv[]);

}  // namespace tomewick

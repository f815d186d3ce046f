#pragma once

// tomewick-cli run as a program (from TOMEWICK_BIN_DIR): its exit code, standard output and error.

#include <string>
#include <vector>

namespace tomewick::test {

struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
};

CliRun runCli(const std::vector<std::string>& args);

// The same with standard error on a pseudo-terminal `columns` wide (standard output to /dev/null):
// `err` holds what the terminal received.
CliRun runCliOnTerminal(const std::vector<std::string>& args, int columns = 80);

}  // namespace tomewick::test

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

}  // namespace tomewick::test

#include <iostream>

#include "commands.h"

namespace tomewick::cli {

int runAddCommand(const CliContext&, const std::vector<std::string>&) {
    std::cerr << "add: 尚未提供\n";
    return 2;
}

int runRunCommand(const CliContext&, const std::vector<std::string>&) {
    std::cerr << "run: 尚未提供\n";
    return 2;
}

}  // namespace tomewick::cli

// Writes the manual pages tomewick-cli.1 and tomewick.1 into the folder given (the build runs it).

#include <fstream>
#include <iostream>

#include "manual_pages.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "用法：tomewick-manual 文件夹\n";
        return 2;
    }
    const std::string folder = argv[1];
    std::ofstream(folder + "/tomewick-cli.1", std::ios::binary) << tomewick::cli::cliManualPage();
    std::ofstream(folder + "/tomewick.1", std::ios::binary) << tomewick::cli::windowManualPage();
    std::ifstream check(folder + "/tomewick.1");
    return check && check.peek() != std::ifstream::traits_type::eof() ? 0 : 1;
}

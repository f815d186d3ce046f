#pragma once

// The manual pages tomewick-cli(1) and tomewick(1), written from the tables `--help` prints.

#include <string>

namespace tomewick::cli {

std::string cliManualPage();
std::string windowManualPage();

}  // namespace tomewick::cli

#pragma once

// tomewick-cli run as a program (from TOMEWICK_BIN_DIR): its exit code, standard output and error.

#include <filesystem>
#include <string>
#include <vector>

namespace tomewick::test {

struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
};

// The program the tests run: tomewick-cli in TOMEWICK_BIN_DIR.
std::filesystem::path cliProgram();

CliRun runCli(const std::vector<std::string>& args);

// The same with standard error on a pseudo-terminal `columns` wide (standard output to /dev/null):
// `err` holds what the terminal received.
CliRun runCliOnTerminal(const std::vector<std::string>& args, int columns = 80);

// tomewick-cli started and left running, its standard output and error going to files in `folder`.
struct CliProcess {
    int pid = -1;
    std::filesystem::path out, err;
};
CliProcess startCli(const std::vector<std::string>& args, const std::filesystem::path& folder,
                    const std::string& name = "cli");
// Waits for it to end: its exit code (-1 when a signal ended it) and what it wrote.
CliRun waitCli(const CliProcess& process);

// What the program printed without its blank lines and carriage returns, the lines joined by '\n'.
std::string printedLines(const std::string& text);

}  // namespace tomewick::test

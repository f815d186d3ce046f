#include "support/cli_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

namespace tomewick::test {

namespace {

std::string quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

}  // namespace

CliRun runCli(const std::vector<std::string>& args) {
    const char* bin = std::getenv("TOMEWICK_BIN_DIR");
    std::filesystem::path program = std::filesystem::path(bin ? bin : ".") / "tomewick-cli";
    TempDir dir("tomewick-cli-run");
    std::string command = quoted(program.string());
    for (const auto& arg : args) {
        command += " " + quoted(arg);
    }
    command += " >" + quoted((dir.path() / "out").string()) + " 2>" + quoted((dir.path() / "err").string()) +
               " </dev/null";
    const int status = std::system(command.c_str());
    CliRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readBytes(dir.path() / "out");
    run.err = readBytes(dir.path() / "err");
    return run;
}

}  // namespace tomewick::test

#include "support/epubcheck.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace tomewick::test {

namespace {

constexpr const char* kJar = "/usr/bin/epubcheck";

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char ch : text) {
        out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    return out + "'";
}

}  // namespace

bool epubcheckInstalled() {
    return std::filesystem::exists(kJar);
}

std::string epubcheckProblems(const std::filesystem::path& book) {
    // The program is a jar; run through java so no binfmt handler is needed.
    const std::string cmd = std::string("java -jar ") + kJar + " -q " + shellQuoted(book.string()) + " 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) {
        return "epubcheck could not start";
    }
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    std::istringstream lines(output);
    std::string line, problems;
    while (std::getline(lines, line)) {
        if (line.starts_with("ERROR") || line.starts_with("WARNING") || line.starts_with("FATAL")) {
            problems += line + "\n";
        }
    }
    if (problems.empty() && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
        problems = "epubcheck failed:\n" + output;
    }
    return problems;
}

}  // namespace tomewick::test

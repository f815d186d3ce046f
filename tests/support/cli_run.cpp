#include "support/cli_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/temp_dir.h"

extern char** environ;

namespace tomewick::test {

namespace {

std::string quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Starts tomewick-cli with `args`, its standard input, output and error opened on the files named;
// -1 when it could not start.
pid_t spawnCli(const std::vector<std::string>& args, const char* in, const char* out, const char* err) {
    std::vector<std::string> all = {cliProgram().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(all.size());
    for (auto& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err, O_RDWR | O_CREAT | O_TRUNC | O_NOCTTY, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

std::filesystem::path cliProgram() {
    const char* bin = std::getenv("TOMEWICK_BIN_DIR");
    return std::filesystem::path(bin ? bin : ".") / "tomewick-cli";
}

CliRun runCli(const std::vector<std::string>& args) {
    const std::filesystem::path program = cliProgram();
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

CliRun runCliOnTerminal(const std::vector<std::string>& args, int columns) {
    CliRun run;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        return run;
    }
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master, TIOCSWINSZ, &size);
    const std::string slave = ptsname(master);
    const pid_t pid = spawnCli(args, "/dev/null", "/dev/null", slave.c_str());
    if (pid > 0) {
        // Read while it runs so a full terminal buffer never blocks it; the read ends once it has
        // exited and the terminal is closed.
        char buf[4096];
        for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) {
            run.err.append(buf, static_cast<std::size_t>(n));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(master);
    return run;
}

CliProcess startCli(const std::vector<std::string>& args, const std::filesystem::path& folder,
                    const std::string& name) {
    CliProcess process;
    process.out = folder / (name + ".out");
    process.err = folder / (name + ".err");
    process.pid = spawnCli(args, "/dev/null", process.out.c_str(), process.err.c_str());
    return process;
}

CliRun waitCli(const CliProcess& process) {
    CliRun run;
    if (process.pid <= 0) {
        return run;
    }
    int status = 0;
    waitpid(process.pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readBytes(process.out);
    run.err = readBytes(process.err);
    return run;
}

std::string printedLines(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            out += (out.empty() ? "" : "\n") + line;
        }
    }
    return out;
}

}  // namespace tomewick::test

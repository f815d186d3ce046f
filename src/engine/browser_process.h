#pragma once

// One headless Chromium process driven over its DevTools pipe: started with posix_spawn, its pipe
// ends on fds 3 (commands in) and 4 (answers out), messages of JSON text each ended by a NUL byte.
// No Qt and no JSON here: this only starts, talks to and ends the process.

#include <sys/types.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace tomewick {

// Debian's headless shell, the browser rendering needs.
inline constexpr std::string_view STR_BROWSER_PATH = "/usr/bin/chromium-headless-shell";
inline constexpr std::string_view STR_BROWSER_PACKAGE = "chromium-headless-shell";
// The program that script starts; run directly, so the process the renderer holds (and a crash
// ends) is Chromium itself rather than the shell waiting for it.
inline constexpr std::string_view STR_BROWSER_BINARY = "/usr/lib/chromium/chromium-headless-shell";
// STR_BROWSER_BINARY when it is there, else STR_BROWSER_PATH.
std::filesystem::path browserProgram();
// What a missing browser is reported as.
std::string browserMissingText();
// Whether STR_BROWSER_PATH can be run.
bool browserInstalled();
// The start of the names of the profile folders the browsers of process `owner` use (in the temporary
// folder); the folders of a program that ended without removing them are removed by the next start.
std::filesystem::path browserProfilePrefix(pid_t owner);
// Those folders of every program that no longer runs, removed.
void removeProfilesOfEndedPrograms();

class BrowserProcess {
public:
    BrowserProcess() = default;
    ~BrowserProcess();
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;

    // Starts `program` with a fresh profile in a temporary folder; `extraArgs` go before the defaults'
    // end. The environment gets TOMEWICK_BROWSER_OWNER=<this process's id>, inherited by every process
    // the browser starts, so a leftover one can be found.
    Status start(const std::filesystem::path& program, const std::vector<std::string>& extraArgs);
    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // One message; false when the pipe is gone.
    bool send(std::string_view message);
    // The next message, waiting at most `timeoutMs`; empty with `closed` set when the browser went.
    std::string receive(int timeoutMs, bool& closed);

    // Closes the command pipe: the browser ends on its own, and receive() then reports it closed.
    void closeInput();
    // closeInput(), then ends it for sure (with every helper it started) and removes its profile. Not
    // while another thread is in receive().
    void stop();

private:
    pid_t m_pid = -1;
    int m_toBrowser = -1;
    int m_fromBrowser = -1;
    std::filesystem::path m_profile;
    std::string m_buffer;
    std::mutex m_sendMutex;
};

}  // namespace tomewick

#include "engine/browser_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tomewick {

namespace fs = std::filesystem;

std::string browserMissingText() {
    return "浏览器渲染需要 Chromium 的无界面浏览器 " + std::string(STR_BROWSER_PATH) + "，请安装软件包 " +
           std::string(STR_BROWSER_PACKAGE) + "（sudo apt install " + std::string(STR_BROWSER_PACKAGE) + "）";
}

bool browserInstalled() {
    return ::access(std::string(STR_BROWSER_PATH).c_str(), X_OK) == 0;
}

fs::path browserProgram() {
    const std::string binary(STR_BROWSER_BINARY);
    return ::access(binary.c_str(), X_OK) == 0 ? fs::path(binary) : fs::path(std::string(STR_BROWSER_PATH));
}

BrowserProcess::~BrowserProcess() {
    stop();
}

fs::path browserProfilePrefix(pid_t owner) {
    return fs::temp_directory_path() / ("tomewick-browser-" + std::to_string(owner) + "-");
}

void removeProfilesOfEndedPrograms() {
    const std::string lead = "tomewick-browser-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(lead, 0) != 0) {
            continue;
        }
        const auto dash = name.find('-', lead.size());
        const std::string owner =
            name.substr(lead.size(), dash == std::string::npos ? 0 : dash - lead.size());
        if (owner.empty() || owner.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(owner));
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) {
            std::error_code removed;
            fs::remove_all(entry.path(), removed);
        }
    }
}

Status BrowserProcess::start(const fs::path& program, const std::vector<std::string>& extraArgs) {
    if (::access(program.c_str(), X_OK) != 0) {
        return Status::failure(browserMissingText());
    }
    // A program killed while its browser ran could not remove the browser's profile: gone at the next start.
    removeProfilesOfEndedPrograms();
    std::string pattern = browserProfilePrefix(::getpid()).string() + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        return Status::failure("无法建立浏览器的临时文件夹：" + std::string(std::strerror(errno)));
    }
    m_profile = pattern;
    int in[2] = {-1, -1};   // we write in[1], the browser reads in[0] as fd 3
    int out[2] = {-1, -1};  // the browser writes out[1] as fd 4, we read out[0]
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        return Status::failure("无法建立浏览器的管道");
    }
    std::vector<std::string> args = {program.string(),
                                     "--remote-debugging-pipe",
                                     "--headless",
                                     "--no-first-run",
                                     "--no-default-browser-check",
                                     "--disable-gpu",
                                     "--disable-extensions",
                                     "--disable-background-networking",
                                     "--disable-sync",
                                     "--disable-component-update",
                                     "--mute-audio",
                                     "--no-sandbox",
                                     "--user-data-dir=" + m_profile.string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    args.emplace_back("about:blank");
    std::vector<char*> argv;
    argv.reserve(args.size());
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "TOMEWICK_BROWSER_OWNER=", 23) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("TOMEWICK_BROWSER_OWNER=" + std::to_string(::getpid()));
    std::vector<char*> envp;
    envp.reserve(env.size());
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 3);
    posix_spawn_file_actions_adddup2(&actions, out[1], 4);
    const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devnull >= 0) {
        posix_spawn_file_actions_adddup2(&actions, devnull, 0);
        posix_spawn_file_actions_adddup2(&actions, devnull, 1);
        posix_spawn_file_actions_adddup2(&actions, devnull, 2);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group: stop() ends the browser and every helper it started at once.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (devnull >= 0) {
        ::close(devnull);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        std::error_code ec;
        fs::remove_all(m_profile, ec);
        return Status::failure("无法启动浏览器：" + std::string(std::strerror(rc)));
    }
    m_pid = pid;
    m_toBrowser = in[1];
    m_fromBrowser = out[0];
    return success();
}

bool BrowserProcess::send(std::string_view message) {
    std::lock_guard lock(m_sendMutex);
    if (m_toBrowser < 0) {
        return false;
    }
    std::string data(message);
    data.push_back('\0');
    // A write to a browser that died raises SIGPIPE, which would end the whole program: held back for
    // this thread, and the one the write raised taken away before it is let through again.
    sigset_t pipeSignal;
    sigset_t before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    bool written = true;
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(m_toBrowser, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n < 0 && errno == EPIPE && !alreadyPending) {
                const timespec now{0, 0};
                static_cast<void>(sigtimedwait(&pipeSignal, nullptr, &now));
            }
            written = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return written;
}

std::string BrowserProcess::receive(int timeoutMs, bool& closed) {
    closed = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        const auto end = m_buffer.find('\0');
        if (end != std::string::npos) {
            std::string message = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return message;
        }
        if (m_fromBrowser < 0) {
            closed = true;
            return {};
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) {
            return {};
        }
        pollfd p{m_fromBrowser, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return {};
        }
        char chunk[65536];
        const ssize_t n = ::read(m_fromBrowser, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::close(m_fromBrowser);
            m_fromBrowser = -1;
            continue;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

void BrowserProcess::closeInput() {
    std::lock_guard lock(m_sendMutex);
    if (m_toBrowser >= 0) {
        ::close(m_toBrowser);
        m_toBrowser = -1;
    }
}

void BrowserProcess::stop() {
    closeInput();
    if (m_pid > 0) {
        const pid_t group = m_pid;
        // A moment to end on its own, then the whole group (helpers left behind too).
        for (int i = 0; i < 50; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(-group, SIGKILL);
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }
    if (m_fromBrowser >= 0) {
        ::close(m_fromBrowser);
        m_fromBrowser = -1;
    }
    if (!m_profile.empty()) {
        std::error_code ec;
        fs::remove_all(m_profile, ec);
        m_profile.clear();
    }
}

}  // namespace tomewick

// Peak resident memory of `tomewick-cli run` on hostile sites and on a large ordinary book. Each case
// stores a task in a fresh program folder, runs the command line tool as a child process against a
// server on 127.0.0.1 and prints the child's peak resident set. Asserts nothing.
//
//     memory_bench [path/to/tomewick-cli] [case]

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "bench_folder.h"
#include "demo_site/demo_site.h"
#include "engine/directory.h"
#include "storage/db_operations.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"
#include "storage/settings.h"
#include "storage/task_store.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace tomewick;

namespace {

constexpr std::size_t kMiB = std::size_t{1024} * 1024;

std::string gzipOf(std::size_t zeros) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string in(kMiB, ' ');
    std::string out;
    char buf[65536];
    for (std::size_t done = 0; done < zeros; done += in.size()) {
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        const int flush = done + in.size() >= zeros ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// Pages that no chapter rule should ever have to hold: each route serves any chapter number.
class HostileSite {
public:
    HostileSite() {
        std::string text = "<html><body><div id=\"content\">";
        while (text.size() < 30 * kMiB) {
            text += "<p>第一章 少年出山，天下大势，分久必合，合久必分。</p>";
        }
        m_big = text + "</div></body></html>";
        m_near = m_big.substr(0, 7 * kMiB) + "</div></body></html>";
        m_bomb = gzipOf(1024 * kMiB);
        // Served from the one copy: a copy per response would make this process, not the tool, large.
        auto sized = [](const std::string& page) {
            return [&page](const httplib::Request&, httplib::Response& res) {
                res.set_content_provider(page.size(), "text/html; charset=utf-8",
                                         [&page](size_t offset, size_t length, httplib::DataSink& sink) {
                                             return sink.write(page.data() + offset,
                                                               std::min<std::size_t>(length, 65536));
                                         });
            };
        };
        m_server.Get(R"(/sized/\d+\.html)", sized(m_big));
        m_server.Get(R"(/near/\d+\.html)", sized(m_near));
        m_server.Get(R"(/chunked/\d+\.html)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [this](size_t offset,
                                                                                httplib::DataSink& sink) {
                if (offset >= m_big.size()) {
                    sink.done();
                    return true;
                }
                return sink.write(m_big.data() + offset, std::min<std::size_t>(65536, m_big.size() - offset));
            });
        });
        m_server.Get(R"(/endless/\d+\.html)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
                    return !m_stopping && sink.write(m_big.data() + offset % (16 * kMiB), 65536);
                });
        });
        m_server.Get(R"(/bomb/\d+\.html)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(m_bomb, "application/octet-stream");
        });
        m_server.new_task_queue = [] { return new httplib::ThreadPool(96); };
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~HostileSite() {
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    std::string m_big, m_near, m_bomb;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
};

struct Folder : bench::BenchFolder {
    explicit Folder(const std::string& name) : BenchFolder("tomewick-memory-", name) {}
};

RuleSet chapterRules() {
    RuleSet r;
    r.DirModel = 0;
    r.DirTagName = "dd";
    r.ContentModel = 3;
    r.ContentTagName = "div";
    r.ContentAttrName = "id";
    r.ContentAttrValue = "content";
    r.ContentPage = 1;
    r.TrimModel = 3;
    return r;
}

void setSetting(const ProgramFolder& folder, const std::string& name, const std::string& value) {
    setDatabFromSQL(folder, "DELETE FROM setup WHERE name=?", {SqlValue{name}});
    setDatabFromSQL(folder, "INSERT INTO setup (name, value) VALUES (?, ?)",
                    {SqlValue{name}, SqlValue{value}});
}

struct Outcome {
    double peakMb = 0;
    int code = -1;
    double seconds = 0;
};

Outcome runCli(const fs::path& cli, const Folder& f, std::int64_t id) {
    std::vector<std::string> args = {cli.string(),       "--program-dir", f.dir.string(), "run",
                                     std::to_string(id), "--mode",        "multi"};
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, (f.dir / "stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Outcome o;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        // The child's own high-water mark, read while it runs: the rusage of a spawned child also
        // counts this process's memory from before the exec.
        const std::string statusFile = "/proc/" + std::to_string(pid) + "/status";
        int status = 0;
        long peakKb = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            std::ifstream in(statusFile);
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("VmHWM:", 0) == 0) {
                    peakKb = std::max(peakKb, std::stol(line.substr(6)));
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        o.peakMb = static_cast<double>(peakKb) / 1024.0;
        o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return o;
}

void runCase(const fs::path& cli, const std::string& name, const std::vector<std::string>& urls,
             int threads) {
    Folder f(name);
    createSetupTable(f.folder);
    setSetting(f.folder, "Thread", std::to_string(threads));
    setSetting(f.folder, "AutoTry", "1");
    setSetting(f.folder, "TryTime", "0");
    setSetting(f.folder, "Timeout", "5");
    NewTask t;
    t.name = name;
    t.url = urls.front();
    t.code = "UTF-8";
    t.save = (f.folder.downloadDir() / name).string();
    t.rules = makeRuleList(chapterRules(), "自动检测", "自动检测");
    for (std::size_t i = 0; i < urls.size(); ++i) {
        t.chapters.push_back({"第" + std::to_string(i + 1) + "章", urls[i]});
    }
    auto id = storeTask(f.folder, t);
    if (!id) {
        std::printf("%-34s cannot store the task: %s\n", name.c_str(), id.error().c_str());
        return;
    }
    const Outcome o = runCli(cli, f, *id);
    std::printf("%-34s Thread %2d: peak resident %7.1f MB, exit %d, %.1f s\n", name.c_str(), threads,
                o.peakMb, o.code, o.seconds);
    std::fflush(stdout);
}

std::vector<std::string> numbered(const std::string& prefix, int n,
                                  const std::function<std::string(const std::string&)>& url) {
    std::vector<std::string> urls;
    for (int i = 1; i <= n; ++i) {
        urls.push_back(url(prefix + std::to_string(i) + ".html"));
    }
    return urls;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path cli = argc > 1 ? fs::path(argv[1]) : fs::path(argv[0]).parent_path() / "tomewick-cli";
    const std::string only = argc > 2 ? argv[2] : "";
    if (!fs::exists(cli)) {
        std::fprintf(stderr, "no %s (give the path of tomewick-cli as the first argument)\n", cli.c_str());
        return 2;
    }
    {
        HostileSite site;
        auto at = [&](const std::string& path) { return site.url(path); };
        if (only.empty() || only == "sized") {
            runCase(cli, "64 pages of 30 MB", numbered("/sized/", 64, at), 64);
        }
        if (only.empty() || only == "chunked") {
            runCase(cli, "64 chunked pages of 30 MB", numbered("/chunked/", 64, at), 64);
        }
        if (only.empty() || only == "near") {
            runCase(cli, "64 text pages of 7 MB", numbered("/near/", 64, at), 64);
        }
        if (only.empty() || only == "bomb") {
            runCase(cli, "64 gzip bombs of 1 GB", numbered("/bomb/", 64, at), 64);
        }
        if (only.empty() || only == "endless") {
            runCase(cli, "32 endless chunked bodies", numbered("/endless/", 32, at), 32);
        }
    }
    if (only.empty() || only == "ordinary") {
        constexpr int kChapters = 20000;
        demo::DemoSite site(demo::DemoOptions{0, 0, kChapters});
        site.start();
        runCase(cli, "20,000 ordinary chapters",
                numbered("/big/", kChapters, [&](const std::string& path) { return site.url(path); }), 64);
    }
    return 0;
}

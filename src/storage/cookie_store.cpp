#include "storage/cookie_store.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/url.h"
#include "storage/preset_store.h"

namespace tomewick {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxCookieFileBytes = std::uintmax_t{16} * 1024 * 1024;

Status makePrivateFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        return Status::failure("无法建立文件夹 " + dir.string() + "：" + ec.message());
    }
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    return ec ? Status::failure("无法设置文件夹权限：" + ec.message()) : success();
}

// Written beside the file and renamed over it, created 0600 so no other user can read it at any time.
Status writePrivate(const fs::path& file, const std::string& text) {
    const fs::path temporary = file.string() + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return Status::failure("无法写入 Cookie 文件：" + std::string(std::strerror(errno)));
    }
    ::fchmod(fd, 0600);
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (ok) {
        fs::rename(temporary, file, ec);
    }
    if (!ok || ec) {
        fs::remove(temporary, ec);
        return Status::failure("无法写入 Cookie 文件");
    }
    return success();
}

Result<std::string> readSmall(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) {
        return Result<std::string>::failure("无法读取文件：" + file.string());
    }
    if (size > kMaxCookieFileBytes) {
        return Result<std::string>::failure("文件过大，不像 cookies.txt：" + file.string());
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        return Result<std::string>::failure("无法读取文件：" + file.string());
    }
    return text.str();
}

}  // namespace

fs::path cookieFolder(const ProgramFolder& folder) {
    return folder.data / "cookies";
}

fs::path cookieFile(const ProgramFolder& folder, CookieOwner owner) {
    switch (owner.kind) {
        case CookieOwner::Kind::Site:
            return cookieFolder(folder) / ("site-" + std::to_string(owner.id) + ".txt");
        case CookieOwner::Kind::Task:
            return cookieFolder(folder) / ("task-" + std::to_string(owner.id) + ".txt");
        case CookieOwner::Kind::All:
            break;
    }
    return cookieFolder(folder) / "all.txt";
}

Status storeCookies(const ProgramFolder& folder, CookieOwner owner, const std::vector<Cookie>& cookies) {
    if (Status made = makePrivateFolder(cookieFolder(folder)); !made) {
        return made;
    }
    return writePrivate(cookieFile(folder, owner), cookiesTxt(cookies));
}

Result<std::vector<Cookie>> readCookiesFile(const fs::path& file) {
    auto text = readSmall(file);
    if (!text) {
        return Result<std::vector<Cookie>>::failure(text.error());
    }
    return parseCookiesTxt(*text);
}

Result<int> importCookies(const ProgramFolder& folder, CookieOwner owner, const fs::path& file) {
    auto cookies = readCookiesFile(file);
    if (!cookies) {
        return Result<int>::failure(cookies.error());
    }
    if (Status kept = storeCookies(folder, owner, *cookies); !kept) {
        return Result<int>::failure(kept.error());
    }
    return static_cast<int>(cookies->size());
}

std::vector<Cookie> loadCookies(const ProgramFolder& folder, CookieOwner owner) {
    const fs::path file = cookieFile(folder, owner);
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        return {};
    }
    auto text = readSmall(file);
    if (!text) {
        return {};
    }
    return parseCookiesTxt(*text).valueOr({});
}

Status forgetCookies(const ProgramFolder& folder, CookieOwner owner) {
    std::error_code ec;
    fs::remove(cookieFile(folder, owner), ec);
    return ec ? Status::failure("无法删除 Cookie 文件：" + ec.message()) : success();
}

std::shared_ptr<CookieJar> cookieJarFor(const ProgramFolder& folder, const std::string& url,
                                        std::int64_t task_id, std::int64_t site_id) {
    std::error_code ec;
    if (!fs::is_directory(cookieFolder(folder), ec)) {
        return std::make_shared<CookieJar>();
    }
    auto jar = std::make_shared<CookieJar>(loadCookies(folder, CookieOwner::all()));
    if (site_id == 0) {
        const std::string domain = getDomainFromeUrl(url);
        if (!domain.empty()) {
            if (auto sites = findWebSitesByDomain(folder, domain); sites && !sites->empty()) {
                site_id = sites->front().id;
            }
        }
    }
    if (site_id != 0) {
        jar->add(loadCookies(folder, CookieOwner::site(site_id)));
    }
    if (task_id != 0) {
        jar->add(loadCookies(folder, CookieOwner::task(task_id)));
    }
    return jar;
}

}  // namespace tomewick

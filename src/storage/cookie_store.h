#pragma once

// The user's cookies, imported from cookies.txt files and kept in the program folder's cookies/ folder,
// readable only by the user (folder 0700, files 0600): one file for every site (the settings), one a
// preset (the site manager) and one a task (tomewick-cli add --cookies). They are never written to a
// log, a report or an exchange file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/cookie_jar.h"
#include "engine/result.h"
#include "storage/program_folder.h"

namespace tomewick {

// Whose cookies a file holds.
struct CookieOwner {
    enum class Kind { All, Site, Task } kind = Kind::All;
    std::int64_t id = 0;

    static CookieOwner all() { return {Kind::All, 0}; }
    static CookieOwner site(std::int64_t id) { return {Kind::Site, id}; }
    static CookieOwner task(std::int64_t id) { return {Kind::Task, id}; }
};

std::filesystem::path cookieFolder(const ProgramFolder& folder);
std::filesystem::path cookieFile(const ProgramFolder& folder, CookieOwner owner);

// The cookies of a cookies.txt file; fails with the reason.
Result<std::vector<Cookie>> readCookiesFile(const std::filesystem::path& file);
// Reads `file` (a cookies.txt) and keeps its cookies as the owner's, replacing what it had. The count
// kept; fails with the reason (not a cookies.txt, cannot be read or written), keeping what was there.
Result<int> importCookies(const ProgramFolder& folder, CookieOwner owner, const std::filesystem::path& file);
// The same with cookies already read.
Status storeCookies(const ProgramFolder& folder, CookieOwner owner, const std::vector<Cookie>& cookies);
// The owner's cookies; none when it has no file or the file cannot be read.
std::vector<Cookie> loadCookies(const ProgramFolder& folder, CookieOwner owner);
// Removes the owner's file.
Status forgetCookies(const ProgramFolder& folder, CookieOwner owner);

// A task's jar: the cookies for every site, its site's preset's (by the address's domain) and its own,
// later ones replacing earlier ones of the same name; empty when there are none. What the site sets
// during the task stays in the jar for the rest of the task, never in the files.
std::shared_ptr<CookieJar> cookieJarFor(const ProgramFolder& folder, const std::string& url,
                                        std::int64_t task_id = 0, std::int64_t site_id = 0);

}  // namespace tomewick

#include "storage/cookie_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "storage/preset_store.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

namespace fs = std::filesystem;

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

class CookieStore : public ::testing::Test {
protected:
    test::TempDir m_dir{"tomewick-cookie-store"};
    ProgramFolder m_folder = programFolderAt(m_dir.path());

    fs::path write(const std::string& name, const std::string& text) {
        fs::path file = m_dir.path() / name;
        test::writeBytes(file, text);
        return file;
    }
};

TEST_F(CookieStore, ImportedCookiesAreReadableOnlyByTheUser) {
    const fs::path file =
        write("cookies.txt", "# Netscape HTTP Cookie File\n.a.test\tTRUE\t/\tFALSE\t0\tsid\tsecret-1\n");
    ::chmod(file.c_str(), 0644);
    auto count = importCookies(m_folder, CookieOwner::site(3), file);
    ASSERT_TRUE(count.ok()) << count.error();
    EXPECT_EQ(*count, 1);
    EXPECT_EQ(modeOf(cookieFolder(m_folder)), 0700u);
    EXPECT_EQ(modeOf(cookieFile(m_folder, CookieOwner::site(3))), 0600u);
    EXPECT_EQ(loadCookies(m_folder, CookieOwner::site(3)).front().value, "secret-1");

    // A file that is not one keeps what was there.
    auto refused = importCookies(m_folder, CookieOwner::site(3), write("page.html", "<html></html>"));
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(loadCookies(m_folder, CookieOwner::site(3)).size(), 1u);
    ASSERT_TRUE(forgetCookies(m_folder, CookieOwner::site(3)).ok());
    EXPECT_TRUE(loadCookies(m_folder, CookieOwner::site(3)).empty());
}

TEST_F(CookieStore, ATasksJarHoldsEverySitesThenItsPresetsThenItsOwn) {
    SiteRow site;
    site.name = "甲";
    site.url = "http://a.test/b/";
    site.domain = "http://a.test";
    auto id = insertWebSite(m_folder, site, RuleSet{});
    ASSERT_TRUE(id.ok());
    EXPECT_EQ(cookieJarFor(m_folder, "http://a.test/b/", 7)->size(), 0u);
    ASSERT_TRUE(storeCookies(m_folder, CookieOwner::all(),
                             {{"x.test", false, "/", false, 0, "x", "1", false},
                              {"a.test", false, "/", false, 0, "sid", "all", false}})
                    .ok());
    ASSERT_TRUE(storeCookies(m_folder, CookieOwner::site(*id),
                             {{"a.test", false, "/", false, 0, "sid", "site", false}})
                    .ok());
    ASSERT_TRUE(
        storeCookies(m_folder, CookieOwner::task(7), {{"a.test", false, "/", false, 0, "own", "t", false}})
            .ok());

    const auto cookies = cookieJarFor(m_folder, "http://a.test/b/", 7)->cookies();
    ASSERT_EQ(cookies.size(), 3u);
    EXPECT_EQ(cookies[1].value, "site");
    EXPECT_EQ(cookies[2].name, "own");
    // Another site's task has only the cookies for every site.
    EXPECT_EQ(cookieJarFor(m_folder, "http://b.test/", 8)->size(), 2u);
}

}  // namespace
}  // namespace tomewick

#include "storage/program_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "support/temp_dir.h"

namespace tomewick {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFolder, NamesUnderTheFolder) {
    const ProgramFolder folder{"/opt/tw", "/var/tw"};
    EXPECT_EQ(folder.database("task.db"), fs::path("/var/tw/task.db"));
    EXPECT_EQ(folder.downloadDir(), fs::path("/var/tw/download"));
    EXPECT_EQ(folder.errorFile(), fs::path("/var/tw/ErrorDatas.ini"));
    EXPECT_EQ(folder.imagesDir(), fs::path("/opt/tw/images"));
    EXPECT_EQ(folder.helpDir(), fs::path("/opt/tw/help"));
    EXPECT_EQ(folder.templateDir(), fs::path("/opt/tw/template"));
}

TEST(ProgramFolder, WritableExecutableFolderHoldsEverything) {
    test::TempDir dir;
    const ProgramFolder folder = locateProgramFolder(dir.path());
    EXPECT_EQ(folder.resources, dir.path());
    EXPECT_EQ(folder.data, dir.path());
    EXPECT_TRUE(fs::is_directory(currentExecutableDir()));
    EXPECT_TRUE(fs::exists(currentExecutableDir() / "test_storage"));
}

// Sets XDG_DATA_HOME for the life of the object.
class DataHome {
public:
    explicit DataHome(const fs::path& dir) {
        const char* old = std::getenv("XDG_DATA_HOME");
        m_had = old != nullptr;
        m_old = m_had ? old : "";
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    }
    ~DataHome() { m_had ? ::setenv("XDG_DATA_HOME", m_old.c_str(), 1) : ::unsetenv("XDG_DATA_HOME"); }

private:
    bool m_had;
    std::string m_old;
};

TEST(ProgramFolder, UnwritableExecutableFolderKeepsDataInTheUserFolder) {
    test::TempDir dir;
    const fs::path xdg = dir.path() / "xdg";
    DataHome home(xdg);
    // A folder that cannot be written because it is not there (root may write anywhere else).
    const fs::path missing = dir.path() / "gone";
    ProgramFolder folder = locateProgramFolder(missing);
    EXPECT_EQ(folder.resources, missing);
    EXPECT_EQ(folder.data, xdg / "tomewick");
    EXPECT_TRUE(fs::is_directory(xdg / "tomewick"));
    // Save folders of new tasks are made one level below it, so it must be there.
    EXPECT_TRUE(fs::is_directory(folder.downloadDir()));
    if (::geteuid() != 0) {
        const fs::path exeDir = dir.path() / "bin";
        fs::create_directory(exeDir);
        fs::permissions(exeDir, fs::perms::owner_read | fs::perms::owner_exec);
        folder = locateProgramFolder(exeDir);
        fs::permissions(exeDir, fs::perms::owner_all);
        EXPECT_EQ(folder.resources, exeDir);
        EXPECT_EQ(folder.data, xdg / "tomewick");
    }
}

TEST(ProgramFolder, InstalledProgramReadsSharedDataAndWritesInTheUserFolder) {
    test::TempDir dir;
    const fs::path prefix = dir.path() / "usr";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "tomewick" / "images");
    DataHome home(dir.path() / "xdg");
    // bin/ is writable here, as it is for root; an installed program still keeps its data apart.
    const ProgramFolder folder = locateProgramFolder(prefix / "bin");
    EXPECT_EQ(folder.resources, prefix / "share" / "tomewick");
    EXPECT_EQ(folder.data, dir.path() / "xdg" / "tomewick");
    EXPECT_TRUE(fs::is_directory(folder.downloadDir()));
    EXPECT_FALSE(fs::exists(prefix / "bin" / "download"));
}

TEST(ProgramFolder, ImagesBesideTheExecutableMakeItAPortableFolder) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "bin" / "images");
    fs::create_directories(dir.path() / "share" / "tomewick" / "images");
    const ProgramFolder folder = locateProgramFolder(dir.path() / "bin");
    EXPECT_EQ(folder.resources, dir.path() / "bin");
    EXPECT_EQ(folder.data, dir.path() / "bin");
}

TEST(ProgramFolder, StartNoteTurnedOffByRenameOrByAMarkWhereHelpCannotBeWritten) {
    test::TempDir dir;
    ProgramFolder folder{dir.path() / "res", dir.path() / "data"};
    fs::create_directories(folder.helpDir());
    fs::create_directories(folder.data);
    test::writeBytes(folder.helpDir() / "readme.txt", "note");
    EXPECT_TRUE(startNoteWanted(folder));
    ASSERT_TRUE(turnStartNoteOff(folder));
    EXPECT_FALSE(startNoteWanted(folder));
    EXPECT_TRUE(fs::exists(folder.helpDir() / "meread.txt"));

    // A rename that cannot happen (even for root): the target is a folder with something in it.
    fs::remove(folder.helpDir() / "meread.txt");
    test::writeBytes(folder.helpDir() / "readme.txt", "note");
    fs::create_directories(folder.helpDir() / "meread.txt" / "x");
    ASSERT_TRUE(turnStartNoteOff(folder));
    EXPECT_TRUE(fs::exists(folder.helpDir() / "readme.txt"));
    EXPECT_TRUE(fs::exists(folder.startNoteOffFile()));
    EXPECT_FALSE(startNoteWanted(folder));
}

}  // namespace
}  // namespace tomewick

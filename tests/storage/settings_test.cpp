#include "storage/settings.h"

#include <gtest/gtest.h>

#include "storage/db_operations.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ProgramFolder folder = programFolderAt(dir.path());
    void store(std::string_view key, std::string_view value) {
        ASSERT_TRUE(createSetupTable(folder));
        ASSERT_TRUE(updateDbSetup(folder, key, value));
    }
};

TEST_F(SettingsTest, DefaultsWhenNothingIsStored) {
    const Settings s = loadSettings(folder);
    EXPECT_EQ(s.TipTime, 8);
    EXPECT_EQ(s.Timeout, 15);
    EXPECT_EQ(s.TryTime, 3);
    EXPECT_EQ(s.Thread, 10);
    EXPECT_EQ(s.Code, "UTF-8");
    EXPECT_EQ(s.SavePath, (dir.path() / "download").string());
    EXPECT_EQ(s.SaveModel, 0);
    EXPECT_EQ(s.AutoTry, 3);
    EXPECT_EQ(loadSettings(folder, INT_TASK_WINDOW_THREAD_DEFAULT).Thread, 5);
}

struct DamagedCase {
    std::string_view key, stored;
    int Settings::*field;
    int expected;
};

// A damaged or hand-edited row must never crash or leak a wild value into the program.
TEST_F(SettingsTest, DamagedRowsReadAsDefaults) {
    const std::vector<DamagedCase> cases = {
        {"TipTime", "abc", &Settings::TipTime, 8},
        {"TipTime", "0", &Settings::TipTime, 0},
        {"TipTime", "101", &Settings::TipTime, 8},
        {"Timeout", "0", &Settings::Timeout, 15},
        {"Timeout", "30", &Settings::Timeout, 30},
        {"TryTime", "", &Settings::TryTime, 3},
        {"Thread", "99999999999999999999", &Settings::Thread, 10},
        {"Thread", "-4", &Settings::Thread, 10},
        {"Thread", " 12 ", &Settings::Thread, 12},
        {"SaveModel", "8", &Settings::SaveModel, 0},
        {"SaveModel", "7", &Settings::SaveModel, 7},
        {"AutoTry", "3.5", &Settings::AutoTry, 3},
        {"AutoTry", "99", &Settings::AutoTry, 99},
    };
    for (const DamagedCase& c : cases) {
        store(c.key, c.stored);
        EXPECT_EQ(loadSettings(folder).*c.field, c.expected) << c.key << "=" << c.stored;
    }
    store("Code", "自动检测");
    EXPECT_EQ(loadSettings(folder).Code, "UTF-8");
    store("Code", "gbk");
    EXPECT_EQ(loadSettings(folder).Code, "GBK");
}

TEST_F(SettingsTest, NullValueRowReadsAsDefault) {
    ASSERT_TRUE(createSetupTable(folder));
    ASSERT_TRUE(setDatabFromSQL(folder, "INSERT INTO setup (name, value) VALUES ('Timeout', NULL)"));
    ASSERT_TRUE(setDatabFromSQL(folder, "INSERT INTO setup (name, value) VALUES ('SavePath', NULL)"));
    const Settings s = loadSettings(folder);
    EXPECT_EQ(s.Timeout, 15);
    EXPECT_EQ(s.SavePath, folder.downloadDir().string());
}

TEST_F(SettingsTest, FileThatIsNoDatabaseReadsAsDefaults) {
    test::writeBytes(folder.database(SYSTEM_DB), std::string(4096, 'x'));
    const Settings s = loadSettings(folder);
    EXPECT_EQ(s.Timeout, 15);
    EXPECT_EQ(s.Code, "UTF-8");
    EXPECT_FALSE(saveSettings(folder, s));
}

TEST_F(SettingsTest, SaveClampsAndRoundTrips) {
    Settings s;
    s.TipTime = 0;
    s.Timeout = 0;
    s.TryTime = 9;
    s.Thread = 100;
    s.Code = "GB18030";
    s.SavePath = "/books/it's here";
    s.SaveModel = -1;
    s.AutoTry = 120;
    s.PoliteCapture = 7;
    s.BlockSignatures = " 访问太频繁 \r\n\n您的IP已被限制\n访问太频繁\n";
    ASSERT_TRUE(saveSettings(folder, s));
    ASSERT_TRUE(saveSettings(folder, s));  // second save updates, adds no rows
    const Settings r = loadSettings(folder);
    EXPECT_EQ(r.TipTime, 0);
    EXPECT_EQ(r.Timeout, 1);
    EXPECT_EQ(r.TryTime, 5);
    EXPECT_EQ(r.Thread, 64);
    EXPECT_EQ(r.Code, "GB18030");
    EXPECT_EQ(r.SavePath, "/books/it's here");
    EXPECT_EQ(r.SaveModel, 0);
    EXPECT_EQ(r.AutoTry, 99);
    EXPECT_EQ(r.PoliteCapture, 1);
    // Blanks, empty lines and repeats go; what is left is one signature per line.
    EXPECT_EQ(r.BlockSignatures, "访问太频繁\n您的IP已被限制");
    EXPECT_EQ(signatureLines(r.BlockSignatures), (std::vector<std::string>{"访问太频繁", "您的IP已被限制"}));
    auto rows = getDatabFromSQL(folder, "SELECT COUNT(*), COUNT(DISTINCT name) FROM setup");
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(sqlInt(rows->front()[0]), 15);  // with EpubVersion, Proxy, Illustrations and EbookFormat
    EXPECT_EQ(sqlInt(rows->front()[1]), 15);
}

}  // namespace
}  // namespace tomewick

#include "sites/preset_exchange.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "storage/book_info_store.h"
#include "storage/db_operations.h"
#include "storage/rule_set.h"
#include "storage/site_store.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

namespace fs = std::filesystem;

fs::path fixture(const std::string& name) {
    return test::sourceDir() / "tests" / "sites" / "data" / name;
}

// A program folder of its own, with the presets of the wizard's rule set.
class Exchange : public ::testing::Test {
protected:
    test::TempDir m_dir{"tomewick-exchange"};
    ProgramFolder m_folder = programFolderAt(m_dir.path());

    std::int64_t addPreset(ProgramFolder& folder, const std::string& name, const std::string& domain,
                           const std::string& note, const RuleSet& rules = {}) {
        SiteRow site;
        site.sort = *countSites(folder) + 1;
        site.name = name;
        site.code = "GBK";
        site.textCode = "同目录页";
        site.url = domain + "/book/1/";
        site.domain = domain;
        site.note = note;
        std::vector<SiteRule> rows;
        rows.reserve(std::size(STRS_RULES_DEFINE_NAMES));
        for (const RuleKeyInfo& info : STRS_RULES_DEFINE_NAMES) {
            rows.emplace_back(std::string(info.key), rules.get(info.key));
        }
        auto id = insertPresetSite(folder, site, rows);
        EXPECT_TRUE(id.ok()) << id.error();
        return id.valueOr(0);
    }

    std::int64_t ruleRows(const ProgramFolder& folder, std::int64_t site_id) {
        return static_cast<std::int64_t>(loadSiteRules(folder, site_id)->size());
    }
};

TEST_F(Exchange, ExportedPresetsImportWholeIntoAnEmptyFolder) {
    RuleSet rules;
    rules.DirTagName = "div";
    rules.CleanAd1 = "100%完成";
    rules.CleanAd2 = "a%%b";
    const std::int64_t a = addPreset(m_folder, "甲站", "http://a.example.com", "第一行\n第二行", rules);
    const std::int64_t b = addPreset(m_folder, "乙站", "https://b.example.com", "", RuleSet{});
    const fs::path file = m_dir.path() / "导出网站.ini";
    auto written = exportPresets(m_folder, {a, b}, file);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(*written, 2);
    EXPECT_EQ(exportMessage(2, "x.ini"), "已成功将当前列表中的@12@1个预设网站规则导出到“@2x.ini@2”文件中。");

    test::TempDir other("tomewick-exchange-empty");
    ProgramFolder empty = programFolderAt(other.path());
    auto report = importPresets(empty, file);
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->visited, 2);
    EXPECT_EQ(report->imported, 2);
    EXPECT_EQ(importMessage(*report), "文件中共有@22@2个预设网站，已成功导入@12@1个。");
    EXPECT_TRUE(report->errorFile.empty());

    auto before = loadSites(m_folder);
    auto after = loadSites(empty);
    ASSERT_EQ(after->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const SiteRow& x = (*before)[i];
        const SiteRow& y = (*after)[i];
        EXPECT_EQ(y.name, x.name);
        EXPECT_EQ(y.code, x.code);
        EXPECT_EQ(y.textCode, x.textCode);
        EXPECT_EQ(y.url, x.url);
        EXPECT_EQ(y.domain, x.domain);
        EXPECT_EQ(y.note, x.note);
        EXPECT_EQ(y.sort, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(ruleRows(empty, y.id), 24);
        EXPECT_EQ(*loadSiteRules(empty, y.id), *loadSiteRules(m_folder, x.id));
    }
    EXPECT_EQ(report->added.size(), 2u);
    EXPECT_EQ(report->added[1].id, (*after)[1].id);

    auto again = importPresets(empty, file);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->imported, 0);
    EXPECT_EQ(importMessage(*again),
              "文件中共有@22@2个预设网站，已成功导入@10@1个。有@22@2个预设网站已在数据库中！");
    EXPECT_EQ(*countSites(empty), 2);
}

// Values the reader would alter unless the writer protects them: every one comes back byte for byte.
struct RoundTripCase {
    const char* name;
    std::string value;
};

class RoundTrip : public Exchange, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTrip, ExportThenImportGivesBackEveryStoredValue) {
    const std::string& value = GetParam().value;
    RuleSet rules;
    rules.DirTagName = "dd";
    rules.ContentTagName = "div";
    rules.CleanAd1 = value;
    rules.DirPageUrl = value;  // one of the later rules, which a failed read would silently drop
    const std::int64_t id =
        addPreset(m_folder, value.empty() ? "站" : value, "http://a.example.com", value, rules);
    const fs::path file = m_dir.path() / "out.ini";
    ASSERT_TRUE(exportPresets(m_folder, {id}, file).ok());

    test::TempDir other("tomewick-exchange-back");
    ProgramFolder back = programFolderAt(other.path());
    auto report = importPresets(back, file);
    ASSERT_TRUE(report.ok()) << report.error();
    ASSERT_EQ(report->imported, 1) << importMessage(*report);
    const SiteRow& site = report->added.front();
    EXPECT_EQ(loadSite(back, site.id)->note, value);
    EXPECT_EQ(loadSite(back, site.id)->name, value.empty() ? "站" : value);
    EXPECT_EQ(*loadSiteRules(back, site.id), *loadSiteRules(m_folder, id));
}

INSTANTIATE_TEST_SUITE_P(
    Values, RoundTrip,
    ::testing::Values(RoundTripCase{"HashStartsALine", "a\n#b"},
                      RoundTripCase{"SemicolonStartsALine", "a\n;b"},
                      RoundTripCase{"BlanksAtTheEnds", "  两边有空格  "},
                      RoundTripCase{"TabStartsALine", "a\n\tb"}, RoundTripCase{"BlanksEndALine", "a  \nb"},
                      RoundTripCase{"BackslashN", "C:\\new\\n"}, RoundTripCase{"LonePercent", "100%"},
                      RoundTripCase{"PercentAndHex", "%41%%2"}, RoundTripCase{"TrailingLineBreaks", "a\n\n"},
                      RoundTripCase{"LeadingLineBreak", "\na"}, RoundTripCase{"CarriageReturn", "a\rb"},
                      RoundTripCase{"EmptyLineInside", "a\n\nb"}, RoundTripCase{"OnlyABlank", " "},
                      RoundTripCase{"BracketLine", "a\n[b]"}, RoundTripCase{"Empty", ""}),
    [](const auto& row) { return std::string(row.param.name); });

// A value the rule cannot take refuses the preset whole, named with its line, into ErrorDatas.ini.
struct BadValueCase {
    const char* name;
    std::string key;
    std::string value;
    std::string problem;  // part of the report
};

class BadValue : public Exchange, public ::testing::WithParamInterface<BadValueCase> {};

// A version 3 section with the wizard's rules, `key` holding `value`; `line` gets that entry's line.
std::string presetSection(const std::string& domain, const std::string& key, const std::string& value,
                          int firstLine, int* line) {
    std::string text = "[" + domain + "]\n名称 = " + domain +
                       "\n编码 = GBK\n章节编码 = GBK\n网址 = " + domain + "/\n备注 = \n";
    int at = firstLine + 6;
    RuleSet rules;
    rules.DirTagName = "dd";
    rules.ContentTagName = "div";
    for (const RuleKeyInfo& info : STRS_RULES_DEFINE_NAMES) {
        const bool chosen = info.key == key;
        if (chosen && line) {
            *line = at;
        }
        text += std::string(info.label) + " = " + (chosen ? value : rules.get(info.key)) + "\n";
        ++at;
    }
    return text + "\n";
}

TEST_P(BadValue, RefusedWholeNamedWithItsLine) {
    const BadValueCase& c = GetParam();
    int line = 0;
    const std::string text = "[VERSION]\n版本 = V3.1.0\n网站数量 = 2\n\n" +
                             presetSection("http://good.example.com", "", "", 5, nullptr) +
                             presetSection("http://bad.example.com", c.key, c.value, 36, &line);
    const fs::path file = m_dir.path() / "bad.ini";
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    auto report = importPresets(m_folder, file);
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->imported, 1);
    EXPECT_EQ(report->badValue, 1);
    ASSERT_EQ(*countSites(m_folder), 1);
    EXPECT_EQ(loadSites(m_folder)->front().domain, "http://good.example.com");
    const std::string message = importMessage(*report);
    EXPECT_NE(message.find("第" + std::to_string(line) + "行"), std::string::npos) << message;
    EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    auto errors = parseIni(test::readBytes(m_folder.errorFile()));
    ASSERT_TRUE(errors.ok());
    ASSERT_EQ(errors->size(), 2u);
    EXPECT_EQ((*errors)[1].name, "http://bad.example.com");
}

INSTANTIATE_TEST_SUITE_P(
    Values, BadValue,
    ::testing::Values(BadValueCase{"DirModelOutOfRange", "DirModel", "99", "0 到 5"},
                      BadValueCase{"NegativeContentModel", "ContentModel", "-7", "0 到 3"},
                      BadValueCase{"WordsForAnInteger", "DelAhead", "abc", "整数"},
                      BadValueCase{"LonePercentInALaterRule", "CleanAd1", "100%", "“%”"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Exchange, FileOverTheSizeLimitIsRefusedUnread) {
    const fs::path file = m_dir.path() / "huge.ini";
    {
        std::ofstream out(file, std::ios::binary);
        out << "[VERSION]\n版本 = V3.1.0\n";
    }
    fs::resize_file(file, INT_MAX_EXCHANGE_FILE_BYTES + 1);  // sparse: no disk needed
    auto report = importPresets(m_folder, file);
    ASSERT_FALSE(report.ok());
    EXPECT_NE(report.error().find("文件过大"), std::string::npos) << report.error();
}

TEST_F(Exchange, TwoPresetsOfOneDomainKeepTheirOwnSections) {
    const std::int64_t a = addPreset(m_folder, "甲", "http://same.example.com", "");
    const std::int64_t b = addPreset(m_folder, "乙", "http://same.example.com", "");
    const fs::path file = m_dir.path() / "same.ini";
    ASSERT_TRUE(exportPresets(m_folder, {a, b}, file).ok());
    const std::string text = test::readBytes(file);
    EXPECT_NE(text.find("[http://same.example.com]\r\n"), std::string::npos);
    EXPECT_NE(text.find("[http://same.example.com (2)]\r\n"), std::string::npos);

    test::TempDir other("tomewick-exchange-same");
    auto report = importPresets(programFolderAt(other.path()), file);
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->visited, 2);
    EXPECT_EQ(report->imported, 1);  // presets are found by their domain: the second is the first's
    EXPECT_EQ(report->present, 1);
}

TEST_F(Exchange, VersionTwoSectionNamesAndModelsCountedFromOne) {
    auto report = importPresets(m_folder, fixture("v2_single_book.ini"));
    ASSERT_TRUE(report.ok()) << report.error();
    ASSERT_EQ(report->imported, 1);
    const SiteRow site = *loadSite(m_folder, report->added[0].id);
    EXPECT_EQ(site.name, "笔趣阁");
    EXPECT_EQ(site.code, "GBK");
    EXPECT_EQ(site.textCode, "GBK");
    EXPECT_EQ(site.domain, "http://old.example.com");
    const auto map = getDictFromDb(m_folder, site.id);
    EXPECT_EQ(map.at("DirModel"), "3");
    EXPECT_EQ(map.at("ContentModel"), "3");
    EXPECT_EQ(map.size(), 24u);
}

TEST_F(Exchange, PresetMissingARequiredRuleIsReportedCopiedAndNotStored) {
    auto report = importPresets(m_folder, fixture("v3_without_content_attr_value.ini"));
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->visited, 2);
    EXPECT_EQ(report->imported, 1);
    EXPECT_EQ(report->failed, 1);
    EXPECT_EQ(importMessage(*report),
              "文件中共有@22@2个预设网站，已成功导入@11@1个。存在错误规则的预设网站有@11@1个，"
              "已生成错误日志文件（位于工具目录）。");
    auto sites = loadSites(m_folder);
    ASSERT_EQ(sites->size(), 1u);
    EXPECT_EQ(sites->front().name, "完整网站");
    EXPECT_EQ(*getDatabFromSQL(m_folder, "SELECT COUNT(*) FROM CaptureSetup"),
              (std::vector<SqlRow>{{SqlValue(std::int64_t{24})}}));

    ASSERT_EQ(report->errorFile, m_folder.errorFile());
    auto errors = parseIni(test::readBytes(report->errorFile));
    ASSERT_TRUE(errors.ok()) << errors.error();
    ASSERT_EQ(errors->size(), 2u);
    EXPECT_EQ((*errors)[0].name, "VERSION");
    EXPECT_EQ((*errors)[1].name, "http://bad.example.com");
    EXPECT_EQ((*errors)[1].value("名称"), "缺规则网站");
    EXPECT_EQ((*errors)[1].value("备注"), "第一行\\n第二行");
    EXPECT_EQ((*errors)[1].entries.size(), 28u);  // 5 base entries and the 23 rules it has
}

TEST_F(Exchange, LaterRulesMayBeMissing) {
    auto report = importPresets(m_folder, fixture("v3_without_clean_regular.ini"));
    ASSERT_TRUE(report.ok()) << report.error();
    ASSERT_EQ(report->imported, 1);
    EXPECT_EQ(ruleRows(m_folder, report->added[0].id), 23);
    EXPECT_EQ(getDictFromDb(m_folder, report->added[0].id).count("AdRegular"), 0u);
}

TEST_F(Exchange, SectionWithoutBaseEntriesIsReportedAndCopied) {
    auto report = importPresets(m_folder, fixture("v3_without_url.ini"));
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->imported, 0);
    EXPECT_EQ(report->missingBase, 1);
    EXPECT_EQ(importMessage(*report),
              "文件中共有@21@2个预设网站，已成功导入@10@1个。缺少名称、网址、编码或备注的预设网站有@11@1个，"
              "未导入。已写入错误日志文件（位于工具目录）。");
    auto errors = parseIni(test::readBytes(m_folder.errorFile()));
    ASSERT_TRUE(errors.ok());
    ASSERT_EQ(errors->size(), 2u);
    EXPECT_EQ((*errors)[1].name, "http://nourl.example.com");
    EXPECT_EQ(*countSites(m_folder), 0);
}

struct FileCase {
    const char* name;
    const char* file;
    int imported;
};

class ExchangeFiles : public Exchange, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ExchangeFiles, ReadAsVersionThree) {
    auto report = importPresets(m_folder, fixture(GetParam().file));
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->imported, GetParam().imported);
    EXPECT_EQ(report->failed + report->missingBase, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExchangeFiles,
                         ::testing::Values(FileCase{"ByteOrderMark", "v3_with_bom.ini", 1},
                                           FileCase{"UnparsableVersion", "v3_unparsable_version.ini", 1},
                                           FileCase{"LowerCaseVersion", "v3_lower_case_version.ini", 1}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ExchangeVersion, NumberBetweenFirstCharacterAndDot) {
    EXPECT_EQ(parseExchangeVersion("V3.1.0"), 3);
    EXPECT_EQ(parseExchangeVersion("V2.0"), 2);
    EXPECT_EQ(parseExchangeVersion("版12.0"), 12);
    for (const char* text : {"", "V", "V3", "Vx.1", "V.1", "最新"}) {
        EXPECT_EQ(parseExchangeVersion(text), 3) << text;
    }
}

class NotExchange : public Exchange, public ::testing::WithParamInterface<const char*> {};

TEST_P(NotExchange, ImportsNothingAndSaysWhy) {
    const fs::path file = fixture(GetParam());
    auto report = importPresets(m_folder, file);
    ASSERT_FALSE(report.ok());
    const std::string message = importRefusedMessage(file, report.error());
    EXPECT_NE(message.find("未导入任何预设网站"), std::string::npos) << message;
    EXPECT_EQ(*countSites(m_folder), 0);
    EXPECT_FALSE(fs::exists(m_folder.errorFile()));
}

INSTANTIATE_TEST_SUITE_P(Files, NotExchange,
                         ::testing::Values("binary.ini", "other_program.ini", "empty.ini",
                                           "no_such_file.ini"),
                         [](const auto& row) {
                             std::string n = row.param;
                             return n.substr(0, n.find('.'));
                         });

// Names, addresses and notes are only ever data: the folder gains system.db and ErrorDatas.ini at most.
TEST_F(Exchange, NothingInTheFileChoosesWhereToWrite) {
    const fs::path inner = m_dir.path() / "a" / "b";
    fs::create_directories(inner);
    ProgramFolder folder = programFolderAt(inner);
    auto report = importPresets(folder, fixture("v3_hostile_names.ini"));
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->visited, 2);
    EXPECT_GE(report->imported, 1);
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.path())) {
        files.insert(fs::relative(entry.path(), m_dir.path()).string());
    }
    EXPECT_EQ(files, (std::set<std::string>{"a", "a/b", "a/b/system.db"}));
    auto sites = loadSites(folder);
    EXPECT_EQ(sites->front().name, "../../逃逸");
}

// Stops asking for more once the user cancels, keeping what was imported.
class CancelAfterFirst : public ProgressReporter {
public:
    void open(std::string_view title, int steps) override {
        m_title = title;
        m_steps = steps;
    }
    void update(int, std::string_view) override { m_cancelled = true; }
    bool cancelled() const override { return m_cancelled; }
    void close() override {}
    std::string m_title;
    int m_steps = 0;
    bool m_cancelled = false;
};

TEST_F(Exchange, CancelKeepsWhatWasImported) {
    CancelAfterFirst progress;
    auto report = importPresets(m_folder, fixture("v3_hostile_names.ini"), &progress);
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(progress.m_title, "导入预设网站");
    EXPECT_EQ(progress.m_steps, 3);
    EXPECT_TRUE(report->cancelled);
    EXPECT_EQ(report->visited, 1);
    EXPECT_EQ(*countSites(m_folder), 1);
}

TEST(PlainMessage, MarkersOfCompleteSpansGo) {
    EXPECT_EQ(plainMessage("有@22@2个预设网站已在数据库中！"), "有2个预设网站已在数据库中！");
    EXPECT_EQ(plainMessage("a@1b@1c@2d"), "abc@2d");
    EXPECT_EQ(plainMessage("@1@1 x@"), "@1@1 x@");
}

// The book-info rules travel as entries of their own; the reader of a file without them (and a reader
// that knows none of them) takes the preset as it always did.
TEST_F(Exchange, BookInfoRulesTravelAsExtraEntries) {
    const std::int64_t id = addPreset(m_folder, "甲站", "http://a.example.com", "", RuleSet{});
    BookInfoRules book;
    book.author = {"p", "class", "author"};
    book.cover = {"div", "id", "fmimg"};
    ASSERT_TRUE(inTransaction(m_folder.database(SYSTEM_DB), [&](Connection& c) {
                    return writePresetBookRules(c, id, book);
                }).ok());
    const fs::path file = m_dir.path() / "导出网站.ini";
    ASSERT_TRUE(exportPresets(m_folder, {id}, file).ok());
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("作者属性值 = author"), std::string::npos) << text;
    EXPECT_NE(text.find("封面标签名 = div"), std::string::npos) << text;
    EXPECT_EQ(text.find("简介标签名"), std::string::npos) << text;  // a part not set is not written

    test::TempDir other("tomewick-exchange-book");
    ProgramFolder back = programFolderAt(other.path());
    auto report = importPresets(back, file);
    ASSERT_TRUE(report.ok()) << report.error();
    ASSERT_EQ(report->imported, 1);
    EXPECT_EQ(bookRulesFromMap(getDictFromDb(back, report->added.front().id)), book);
    EXPECT_EQ(ruleRows(back, report->added.front().id),
              static_cast<std::int64_t>(STRS_RULES_DEFINE_NAMES.size()) + 6);
}

}  // namespace
}  // namespace tomewick

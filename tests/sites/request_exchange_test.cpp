// Request settings in rule exchange files: carried as entries after the rules, which a reader of the
// rules alone passes by; the proxy stays at home; a bad header is refused with its line.

#include <gtest/gtest.h>

#include <fstream>

#include "sites/exchange_file.h"
#include "sites/ini_file.h"
#include "sites/preset_exchange.h"
#include "storage/request_store.h"
#include "storage/rule_set.h"
#include "storage/site_store.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

namespace fs = std::filesystem;

class RequestExchange : public ::testing::Test {
protected:
    test::TempDir m_dir{"tomewick-request-exchange"};
    ProgramFolder m_folder = programFolderAt(m_dir.path());

    std::int64_t addPreset(const std::string& domain, const RequestProfile& request) {
        SiteRow site;
        site.sort = *countSites(m_folder) + 1;
        site.name = "站点";
        site.code = "UTF-8";
        site.textCode = "同目录页";
        site.url = domain + "/book/";
        site.domain = domain;
        std::vector<SiteRule> rows;
        rows.reserve(std::size(STRS_RULES_DEFINE_NAMES));
        for (const RuleKeyInfo& info : STRS_RULES_DEFINE_NAMES) {
            rows.emplace_back(std::string(info.key), RuleSet{}.get(info.key));
        }
        auto id = insertPresetSite(m_folder, site, rows);
        EXPECT_TRUE(id.ok());
        EXPECT_TRUE(writePresetRequest(m_folder, *id, request).ok());
        return *id;
    }
};

RequestProfile sampleProfile() {
    RequestProfile p;
    p.userAgent = "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0";
    p.referer = std::string(STR_REFERER_CONTENTS);
    p.headers = {{"Accept-Language", "zh-CN,zh;q=0.9"}, {"X-Requested-With", "XMLHttpRequest"}};
    p.proxy = "socks5h://127.0.0.1:1080";
    return p;
}

TEST_F(RequestExchange, HeadersTravelAfterTheRulesAndTheProxyStaysHome) {
    const RequestProfile profile = sampleProfile();
    const std::int64_t id = addPreset("http://a.example.com", profile);
    EXPECT_EQ(readPresetRequest(m_folder, id), profile);

    const fs::path file = m_dir.path() / "out.ini";
    ASSERT_TRUE(exportPresets(m_folder, {id}, file).ok());
    const std::string text = test::readBytes(file);
    EXPECT_EQ(text.find("127.0.0.1:1080"), std::string::npos) << text;
    auto sections = parseIni(text);
    ASSERT_TRUE(sections.ok());
    const IniSection& section = (*sections)[1];
    // Base entries and the 24 rules first, as a reader of the rules alone expects them.
    ASSERT_EQ(section.entries.size(), 5u + 24u + 3u);
    for (std::size_t i = 0; i < 24; ++i) {
        EXPECT_EQ(section.entries[5 + i].key, STRS_RULES_DEFINE_NAMES[i].label);
    }
    EXPECT_EQ(section.value("浏览器标识"), profile.userAgent);
    EXPECT_EQ(section.value("来源页"), profile.referer);
    EXPECT_EQ(section.value("请求头"), headerLines(profile.headers));

    test::TempDir other("tomewick-request-exchange-empty");
    ProgramFolder empty = programFolderAt(other.path());
    auto report = importPresets(empty, file);
    ASSERT_TRUE(report.ok()) << report.error();
    ASSERT_EQ(report->imported, 1);
    RequestProfile expected = profile;
    expected.proxy.clear();
    EXPECT_EQ(readPresetRequest(empty, loadSites(empty)->front().id), expected);
    EXPECT_EQ(static_cast<int>(loadSiteRules(empty, loadSites(empty)->front().id)->size()), 24 + 3);
}

TEST_F(RequestExchange, AFileWithoutThemImportsAsBefore) {
    const std::int64_t id = addPreset("http://plain.example.com", {});
    const fs::path file = m_dir.path() / "plain.ini";
    ASSERT_TRUE(exportPresets(m_folder, {id}, file).ok());
    EXPECT_EQ(test::readBytes(file).find("请求头"), std::string::npos);
    test::TempDir other("tomewick-request-exchange-plain");
    ProgramFolder empty = programFolderAt(other.path());
    auto report = importPresets(empty, file);
    ASSERT_TRUE(report.ok());
    ASSERT_EQ(report->imported, 1);
    EXPECT_TRUE(readPresetRequest(empty, loadSites(empty)->front().id).empty());
    EXPECT_EQ(static_cast<int>(loadSiteRules(empty, loadSites(empty)->front().id)->size()), 24);
}

struct BadRequestCase {
    const char* name;
    std::string lines;  // the entry as written in the file
    std::string problem;
};

class BadRequestEntry : public RequestExchange, public ::testing::WithParamInterface<BadRequestCase> {};

TEST_P(BadRequestEntry, RefusesThePresetNamingTheLine) {
    const BadRequestCase& c = GetParam();
    std::string text =
        "[VERSION]\n版本 = V3.1.0\n网站数量 = 1\n\n[http://bad.example.com]\n名称 = 坏站\n编码 = UTF-8\n"
        "章节编码 = 同目录页\n网址 = http://bad.example.com/b/\n备注 = \n";
    for (const RuleKeyInfo& info : STRS_RULES_DEFINE_NAMES) {
        text += std::string(info.label) + " = " + RuleSet{}.get(info.key) + "\n";
    }
    text += c.lines + "\n";
    const fs::path file = m_dir.path() / "bad.ini";
    std::ofstream(file, std::ios::binary) << text;
    auto report = importPresets(m_folder, file);
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->imported, 0);
    EXPECT_EQ(report->badValue, 1);
    const std::string message = importMessage(*report);
    EXPECT_NE(message.find("第35行"), std::string::npos) << message;
    EXPECT_NE(message.find(c.problem), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRequestEntry,
    ::testing::Values(BadRequestCase{"LineBreakAddsHost", "请求头 = X-A: 1\n  Host: evil.test", "Host"},
                      BadRequestCase{"CarriageReturnInAgent", "浏览器标识 = Reader%0D%0AX-B: 2", "换行"},
                      BadRequestCase{"CookieHeader", "请求头 = Cookie: session=1", "cookies.txt"},
                      BadRequestCase{"NoColon", "请求头 = just words", "名称: 值"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tomewick

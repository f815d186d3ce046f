#include "sites/ini_file.h"

#include <gtest/gtest.h>

namespace tomewick {
namespace {

struct ReadCase {
    const char* name;
    std::string text;
    std::string section;
    std::string key;
    std::optional<std::string> value;  // nullopt: the entry cannot be read
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, ValueAsTheReaderTakesIt) {
    const ReadCase& c = GetParam();
    auto sections = parseIni(c.text);
    ASSERT_TRUE(sections.ok()) << sections.error();
    const IniSection* found = nullptr;
    for (const IniSection& s : *sections) {
        if (s.name == c.section) {
            found = &s;
        }
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value(c.key), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(ReadCase{"Colon", "[s]\nk: v\n", "s", "k", "v"},
                      ReadCase{"BlanksAround", "[s]\n  k   =   v w  \n", "s", "k", "v w"},
                      ReadCase{"KeyCaseIgnored", "[s]\nKey = 1\n", "s", "kEY", "1"},
                      ReadCase{"SectionCaseKept", "[S]\nk = 1\n[s]\nk = 2\n", "s", "k", "2"},
                      ReadCase{"Comments", "# a\n[s]\n; b\nk = 1\n", "s", "k", "1"},
                      ReadCase{"CrLf", "[s]\r\nk = 1\r\n", "s", "k", "1"},
                      ReadCase{"Continuation", "[s]\nk = a\n\tb\n  c\n", "s", "k", "a\nb\nc"},
                      ReadCase{"EmptyLineInsideContinuation", "[s]\nk = a\n\n\tb\n", "s", "k", "a\n\nb"},
                      ReadCase{"DoublePercent", "[s]\nk = 100%%\n", "s", "k", "100%"},
                      ReadCase{"LonePercent", "[s]\nk = 100%\n", "s", "k", std::nullopt},
                      ReadCase{"Missing", "[s]\nk = 1\n", "s", "other", std::nullopt},
                      ReadCase{"Bom", "\xEF\xBB\xBF[s]\nk = 1\n", "s", "k", "1"},
                      ReadCase{"EmptyValue", "[s]\nk = \n", "s", "k", ""},
                      ReadCase{"BracketInName", "[a]b]\nk = 1\n", "a]b", "k", "1"}),
    [](const auto& row) { return std::string(row.param.name); });

struct RejectCase {
    const char* name;
    std::string text;
};

class IniReject : public ::testing::TestWithParam<RejectCase> {};

TEST_P(IniReject, WholeFileRefused) {
    auto sections = parseIni(GetParam().text);
    EXPECT_FALSE(sections.ok());
    EXPECT_FALSE(sections.error().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, IniReject,
                         ::testing::Values(RejectCase{"RepeatedSection", "[s]\nk = 1\n[s]\nj = 2\n"},
                                           RejectCase{"RepeatedKeyOtherCase", "[s]\nK = 1\nk = 2\n"},
                                           RejectCase{"EntryOutsideSection", "k = 1\n[s]\n"},
                                           RejectCase{"NoDelimiter", "[s]\njust words\n"},
                                           RejectCase{"EmptyKey", "[s]\n= 1\n"},
                                           RejectCase{"NotUtf8", "[s]\nk = \xB9\xFA\n"},
                                           RejectCase{"NulByte", std::string("[s]\nk = a\0b\n", 12)}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(IniWrite, ValuesReadBackUnchanged) {
    IniSection s{"http://a.example.com", {}};
    const std::vector<std::string> values = {"100%", "%%", "a%(x)s", "", "两行\n文字", "a\n\nb", "x]"};
    for (std::size_t i = 0; i < values.size(); ++i) {
        s.add("k" + std::to_string(i), values[i]);
    }
    const std::string text = writeIni({s, IniSection{"t", {}}});
    EXPECT_NE(text.find("[http://a.example.com]\r\nk0 = 100%%\r\n"), std::string::npos);
    EXPECT_NE(text.find("k3 = \r\n"), std::string::npos);  // an empty value ends after the blank
    auto back = parseIni(text);
    ASSERT_TRUE(back.ok()) << back.error();
    ASSERT_EQ(back->size(), 2u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(back->front().value("k" + std::to_string(i)), values[i]) << i;
    }
}

}  // namespace
}  // namespace tomewick

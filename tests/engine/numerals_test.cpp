#include "engine/numerals.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/constants.h"
#include "engine/regex.h"

namespace tomewick {
namespace {

struct NumeralCase {
    std::uint64_t number;
    std::string plain;
    std::string financial;
};

class DigitToChinese : public testing::TestWithParam<NumeralCase> {};

TEST_P(DigitToChinese, WritesBothModels) {
    const NumeralCase& c = GetParam();
    EXPECT_EQ(convertDigit2Chinese(c.number), c.plain);
    EXPECT_EQ(convertDigit2Chinese(c.number, 1), c.plain);
    EXPECT_EQ(convertDigit2Chinese(c.number, 2), c.financial);
    // Any model but 1 is financial.
    EXPECT_EQ(convertDigit2Chinese(c.number, 0), c.financial);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DigitToChinese,
    testing::Values(
        NumeralCase{0, "零", "零"}, NumeralCase{1, "一", "壹"}, NumeralCase{5, "五", "伍"},
        NumeralCase{10, "一十", "壹拾"}, NumeralCase{15, "一十五", "壹拾伍"}, NumeralCase{20, "二十", "贰拾"},
        NumeralCase{105, "一百零五", "壹佰零伍"}, NumeralCase{110, "一百一十", "壹佰壹拾"},
        NumeralCase{1001, "一千零一", "壹仟零壹"}, NumeralCase{1010, "一千零一十", "壹仟零壹拾"},
        NumeralCase{2021, "二千零二十一", "贰仟零贰拾壹"}, NumeralCase{10000, "一万", "壹万"},
        NumeralCase{10050, "一万零五十", "壹万零伍拾"}, NumeralCase{100000, "一十万", "壹拾万"},
        NumeralCase{12345, "一万二千三百四十五", "壹万贰仟叁佰肆拾伍"},
        NumeralCase{100000000, "一亿零万", "壹亿零万"},
        NumeralCase{100000001, "一亿零万零一", "壹亿零万零壹"},
        NumeralCase{9999999999999999ULL, "九千九百九十九兆九千九百九十九亿九千九百九十九万九千九百九十九",
                    "玖仟玖佰玖拾玖兆玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖"},
        // Past sixteen digits the next group unit is 京.
        NumeralCase{18446744073709551615ULL,
                    "一千八百四十四京六千七百四十四兆零七百三十七亿零九百五十五万一千六百一十五",
                    "壹仟捌佰肆拾肆京陆仟柒佰肆拾肆兆零柒佰叁拾柒亿零玖佰伍拾伍万壹仟陆佰壹拾伍"}));

struct ReadCase {
    std::string numeral;
    std::string expected;  // the decimal text, or the numeral itself when unreadable
};

class ChineseToDigit : public testing::TestWithParam<ReadCase> {};

TEST_P(ChineseToDigit, ReadsOrLeavesUnchanged) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(convertChinese2digit(c.numeral), c.expected);
    EXPECT_EQ(chineseToNumber(c.numeral).has_value(), c.expected != c.numeral);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChineseToDigit,
    testing::Values(ReadCase{"一百零五", "105"}, ReadCase{"两百", "200"}, ReadCase{"十五", "15"},
                    ReadCase{"十", "10"}, ReadCase{"一十", "10"}, ReadCase{"九十九", "99"},
                    ReadCase{"一千零五", "1005"}, ReadCase{"两千零二十一", "2021"},
                    ReadCase{"壹佰贰拾叁", "123"}, ReadCase{"二〇二二", "2022"}, ReadCase{"零五", "5"},
                    ReadCase{"一万零五", "10005"}, ReadCase{"三万五千", "35000"},
                    ReadCase{"一亿二千万", "120000000"}, ReadCase{"一万亿", "1000000000000"},
                    ReadCase{"一百一", "101"}, ReadCase{"一千零十", "1000"}, ReadCase{"零", "0"},
                    ReadCase{"〇", "0"},
                    // Unreadable: no digit before 千, a 万 with nothing readable before it, no numeral.
                    ReadCase{"千", "千"}, ReadCase{"千万", "千万"}, ReadCase{"百五", "百五"},
                    ReadCase{"第", "第"}, ReadCase{"一百x", "一百x"},
                    // Twenty-one digits do not fit in 64 bits.
                    ReadCase{"九九九九九九九九九九九九九九九九九九九九九",
                             "九九九九九九九九九九九九九九九九九九九九九"}));

TEST(Numerals, WrittenNumeralsReadBack) {
    std::vector<std::uint64_t> numbers;
    for (std::uint64_t n = 0; n <= 20000; ++n) {
        numbers.push_back(n);
    }
    for (std::uint64_t n : {100000000ULL, 100000001ULL, 100010000ULL, 120000000ULL, 2000000000ULL,
                            987654321012ULL, 999999999999ULL}) {
        numbers.push_back(n);
    }
    for (std::uint64_t n : numbers) {
        for (int model : {1, 2}) {
            std::string numeral = convertDigit2Chinese(n, model);
            ASSERT_EQ(chineseToNumber(numeral), n) << numeral;
        }
    }
}

TEST(Numerals, TextIndex) {
    struct Case {
        std::int64_t index, count;
        std::string fill, expected;
    };
    for (const Case& c : std::vector<Case>{{5, 120, "0", "005"},
                                           {120, 120, "0", "120"},
                                           {5, 9, "0", "5"},
                                           {12, 9, "0", "12"},
                                           {3, 1000, " ", "   3"},
                                           {0, 10, "0", "00"},
                                           {7, 100, "ab", "abab7"}}) {
        EXPECT_EQ(getTextIndex(c.index, c.count, c.fill), c.expected) << c.index << "/" << c.count;
    }
    EXPECT_EQ(getTextIndex(5, 120), "005");
}

TEST(Numerals, ChapterTitlePatternFindsNumberedTitles) {
    auto pattern = Regex::compile(STR_REGULAR_CHAPTER_TITLE);
    ASSERT_TRUE(pattern.ok()) << pattern.error();
    struct Case {
        std::string title;
        bool found;
        std::string rest;  // what follows the match
    };
    for (const Case& c : std::vector<Case>{{"第 12 章 开始", true, "开始"},
                                           {"第一百零五回", true, ""},
                                           {"第１２卷 上", true, "上"},
                                           {"第10五章 混写", true, "混写"},
                                           {"第两千零二十一节", true, ""},
                                           {"第壹佰贰拾叁篇", true, ""},
                                           {"楔子 第三回  起", true, "起"},
                                           {"第十二话", false, ""},
                                           {"第章", false, ""},
                                           {"序章", false, ""}}) {
        auto match = pattern->find(c.title);
        ASSERT_EQ(match.has_value(), c.found) << c.title;
        if (match) {
            EXPECT_EQ(c.title.substr(match->end), c.rest) << c.title;
        }
    }
}

TEST(TextList, DisplayWidth) {
    EXPECT_EQ(getTextRealLen("ab中"), 4);
    EXPECT_EQ(getTextRealLen("\n"), 2);
    EXPECT_EQ(getTextRealLen(""), 0);
    EXPECT_EQ(getTextRealLen("a~ "), 3);
    // Outside printable ASCII counts double, whatever the script.
    EXPECT_EQ(getTextRealLen("é€"), 4);
    EXPECT_TRUE(isChinese(U'一'));
    EXPECT_TRUE(isChinese(U'龥'));
    EXPECT_TRUE(isChinese(31));
    EXPECT_FALSE(isChinese(32));
    EXPECT_FALSE(isChinese(126));
    EXPECT_TRUE(isChinese(127));
}

TEST(TextList, SearchIgnoresCaseBeyondAscii) {
    EXPECT_EQ(listSearchText({"Abc", "xbC", "d"}, "BC"), (std::vector<int>{0, 1}));
    EXPECT_EQ(listSearchText({"GROSS ÄRGER", "Straße", "x"}, "äRG"), (std::vector<int>{0}));
    EXPECT_EQ(listSearchText({"GROSS ÄRGER", "STRASSE", "x"}, "straße"), (std::vector<int>{1}));
    EXPECT_EQ(listSearchText({"第一章", "第二章"}, "二章"), (std::vector<int>{1}));
    EXPECT_EQ(listSearchText({"a", "b"}, ""), (std::vector<int>{0, 1}));
    EXPECT_TRUE(listSearchText({}, "a").empty());
    EXPECT_TRUE(listSearchText({"abc"}, "abcd").empty());
}

TEST(TextList, CleanRepeatKeepsFirstPlaces) {
    using List = std::vector<std::string>;
    EXPECT_EQ(stringListCleanRepeat({"a", "b", "a", "c", "b"}), (List{"a", "b", "c"}));
    EXPECT_EQ(stringListCleanRepeat({"A", "a", "a ", "", ""}), (List{"A", "a", "a ", ""}));
    EXPECT_TRUE(stringListCleanRepeat({}).empty());
}

}  // namespace
}  // namespace tomewick

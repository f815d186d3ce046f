#include "engine/chapter_title.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tomewick {
namespace {

using Names = std::vector<std::string>;

TEST(ChapterTitle, AddNumbersStripsOldOnesAndCountsFromZero) {
    EXPECT_EQ(addChapterNumbers({"序章", "第一章 开始", "第二章 继续"}, "第1章", true, false),
              (Names{"第0章 序章", "第1章 开始", "第2章 继续"}));
    // Without removal the old number stays; anything before a match goes only with removal.
    EXPECT_EQ(addChapterNumbers({"卷一 第 3 章 起"}, "1.", false, false), (Names{"0. 卷一 第 3 章 起"}));
    EXPECT_EQ(addChapterNumbers({"卷一 第 3 章 起"}, "1.", true, false), (Names{"0. 起"}));
    EXPECT_EQ(addChapterNumbers({"第一章"}, "第1章", true, false), (Names{"第0章"}));

    Names many(120, "x");
    Names numbered = addChapterNumbers(many, "1", false, true);
    EXPECT_EQ(numbered.front(), "000 x");
    EXPECT_EQ(numbered.back(), "119 x");
}

TEST(ChapterTitle, NumberTextFillsEveryMark) {
    struct Case {
        std::string pattern;
        std::uint64_t number, count;
        bool zeroFill;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{{"第1章", 1, 3, false, "第1章"},
                                           {"第一章", 1, 3, false, "第一章"},
                                           {"第壹章", 1, 3, false, "第壹章"},
                                           {"卷1-第1章", 7, 10, false, "卷7-第7章"},
                                           {"第1节", 7, 100, true, "第007节"},
                                           {"第一章", 15, 100, true, "第一十五章"},
                                           {"1一壹", 11, 20, false, "11一十一壹拾壹"}}) {
        EXPECT_EQ(chapterNumberText(c.pattern, c.number, c.count, c.zeroFill), c.expected) << c.pattern;
    }
    EXPECT_TRUE(isChapterNumberPattern("第1章"));
    EXPECT_TRUE(isChapterNumberPattern("卷壹"));
    EXPECT_FALSE(isChapterNumberPattern("第X章"));
    EXPECT_FALSE(isChapterNumberPattern(""));
}

TEST(ChapterTitle, ConvertBetweenNumeralsAndDigits) {
    struct Case {
        std::string name;
        std::optional<std::string> arabic, chinese;
    };
    for (const Case& c : std::vector<Case>{
             {"第一百二十三章 风云", "第123章 风云", std::nullopt},
             {"楔子 第三回  起", "第3回 起", std::nullopt},
             {"第千章 x", "第千章 x", std::nullopt},  // unreadable numeral put back
             {"第007章 x", std::nullopt, "第七章 x"},
             {"第10章", std::nullopt, "第一十章"},
             {"第123章 风云", std::nullopt, "第一百二十三章 风云"},
             {"第十二话", std::nullopt, std::nullopt},
             {"序章", std::nullopt, std::nullopt},
             {"第99999999999999999999999章", std::nullopt, "第99999999999999999999999章"},
         }) {
        EXPECT_EQ(chapterNumberToArabic(c.name), c.arabic) << c.name;
        EXPECT_EQ(chapterNumberToChinese(c.name), c.chinese) << c.name;
    }
    EXPECT_EQ(chapterNumberToChinese(*chapterNumberToArabic("第一百二十三章 风云")), "第一百二十三章 风云");
}

}  // namespace
}  // namespace tomewick

#include "engine/chinese_convert.h"

#include <gtest/gtest.h>

namespace tomewick {
namespace {

TEST(ChineseConvert, ConvertsBothWaysAndLeavesOtherTextAlone) {
    struct Case {
        TextConversion conversion;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {TextConversion::TraditionalToSimplified, "第1章 黑暗恐懼，他們回來了嗎？",
         "第1章 黑暗恐惧，他们回来了吗？"},
        {TextConversion::SimplifiedToTraditional, "第二章 夜雨里的旧友", "第二章 夜雨裏的舊友"},
        {TextConversion::None, "黑暗恐懼 汉字", "黑暗恐懼 汉字"},
        {TextConversion::TraditionalToSimplified, "ASCII 123 \r\n", "ASCII 123 \r\n"},
        {TextConversion::SimplifiedToTraditional, "", ""},
    };
    for (const Case& c : cases) {
        auto out = convertChinese(c.in, c.conversion);
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_EQ(*out, c.out) << c.in;
    }
}

TEST(ChineseConvert, NamesAndStoredValues) {
    TextConversion c{};
    EXPECT_TRUE(parseTextConversion("t2s", c));
    EXPECT_EQ(c, TextConversion::TraditionalToSimplified);
    EXPECT_TRUE(parseTextConversion("s2t", c));
    EXPECT_EQ(c, TextConversion::SimplifiedToTraditional);
    EXPECT_FALSE(parseTextConversion("tw", c));
    EXPECT_EQ(textConversionFromInt(1), TextConversion::TraditionalToSimplified);
    EXPECT_EQ(textConversionFromInt(7), TextConversion::None);
    EXPECT_EQ(conversionLanguage(TextConversion::SimplifiedToTraditional), "zh-TW");
    EXPECT_EQ(conversionLanguage(TextConversion::TraditionalToSimplified), "zh-CN");
}

}  // namespace
}  // namespace tomewick

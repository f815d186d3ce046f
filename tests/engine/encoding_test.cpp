#include "engine/encoding.h"

#include <gtest/gtest.h>

namespace tomewick {
namespace {

const std::string kGbkZhong = "\xD6\xD0\xCE\xC4";  // 中文 in GBK

TEST(Encoding, DecodesGbkAndUtf8) {
    EXPECT_EQ(decodeLenient(kGbkZhong, "GBK"), "中文");
    EXPECT_EQ(decodeLenient(kGbkZhong, "GB18030"), "中文");
    EXPECT_EQ(decodeLenient("中文", "UTF-8"), "中文");
}

TEST(Encoding, LenientDecodingReplacesBadBytesAndUnknownNames) {
    EXPECT_EQ(decodeLenient("a\xFF"
                            "b",
                            "UTF-8"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(decodeLenient("中文", "GKB"), decodeLenient("中文", "UTF-8"));
    EXPECT_EQ(decodeLenient("\xEF\xBB\xBFx", "UTF-8"), "x");
}

TEST(Encoding, PagesLabelledGb2312ReadCharactersBeyondIt) {
    // 镕 lies outside GB2312 (GBK 0xE946); 曌 needs GBK's lead bytes below 0xA1 (0x95D7).
    const std::string gbk = *encodeText("朱镕基 武曌", "GBK");
    EXPECT_EQ(decodeLenient(gbk, "GB2312"), "朱镕基 武曌");
    EXPECT_EQ(decodeLenient(gbk, "gb2312"), "朱镕基 武曌");
}

TEST(Encoding, StrictDecodingFails) {
    EXPECT_FALSE(decodeStrict("a\xFF", "UTF-8").ok());
    EXPECT_FALSE(decodeStrict("abc", "NO-SUCH-CODE").ok());
    ASSERT_TRUE(decodeStrict(kGbkZhong, "GBK").ok());
    EXPECT_EQ(*decodeStrict(kGbkZhong, "GBK"), "中文");
}

TEST(Encoding, EncodeFailsOnUnmappableCharacter) {
    EXPECT_EQ(*encodeText("中文", "GBK"), kGbkZhong);
    EXPECT_FALSE(encodeText("a\u00A0b", "GBK").ok());
    EXPECT_TRUE(encodeText("a\u00A0b", "GB18030").ok());
    EXPECT_FALSE(encodeText("\xFF", "UTF-8").ok());
}

TEST(Encoding, DetectsChineseEncodings) {
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "第一章 少年出山，天下大势，分久必合，合久必分。";
    EXPECT_EQ(upperAscii(detectEncoding(text)), "UTF-8");
    std::string gbk = *encodeText(text, "GB18030");
    EXPECT_EQ(upperAscii(detectEncoding(gbk)), "GB18030");
}

}  // namespace
}  // namespace tomewick

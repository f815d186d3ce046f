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
    for (int i = 0; i < 20; ++i) {
        text += "第一章 少年出山，天下大势，分久必合，合久必分。";
    }
    EXPECT_EQ(upperAscii(detectEncoding(text)), "UTF-8");
    std::string gbk = *encodeText(text, "GB18030");
    EXPECT_EQ(upperAscii(detectEncoding(gbk)), "GB18030");
}

}  // namespace
}  // namespace tomewick

namespace tomewick {
namespace {

std::string chineseText() {
    std::string text;
    for (int i = 0; i < 10; ++i) {
        text += "<p>第一章 少年出山，天下大势，分久必合，合久必分。</p>\n";
    }
    return text;
}

TEST(PageCode, DecidedOnTheBytesThenTheDeclarationThenDetection) {
    const std::string utf8 = "<html><body>" + chineseText() + "</body></html>";
    const std::string gbk = *encodeText(utf8, "GBK");
    std::string utf8WithStrayBytes = utf8;
    utf8WithStrayBytes.insert(40, "\xB5");
    utf8WithStrayBytes.insert(200, "\xFF");
    const std::string ascii = "<html><body><dl><dd><a href=\"1.html\">c1</a></dd></dl></body></html>";
    std::string traditional = "<html><body>";
    for (int i = 0; i < 10; ++i) {
        traditional += "<p>第一章 少年出山，天下大勢，分久必合，合久必分。</p>\n";
    }
    const auto big5 = encodeText(traditional + "</body></html>", "BIG5");
    ASSERT_TRUE(big5) << big5.error();
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> declared;
        std::string fallback, expected;
    };
    const Case cases[] = {
        {"plain ASCII is never ASCII", ascii, {}, "UTF-8", "UTF-8"},
        {"plain ASCII keeps the caller's fallback", ascii, {}, "GBK", "GBK"},
        {"UTF-8 bytes under a gb2312 label", utf8, {"gb2312"}, "UTF-8", "UTF-8"},
        {"GBK bytes labelled gbk", gbk, {"gbk"}, "UTF-8", "GB18030"},
        {"GBK bytes labelled utf-8: detection", gbk, {"utf-8"}, "UTF-8", "GB18030"},
        {"GBK bytes without a label", gbk, {}, "UTF-8", "GB18030"},
        {"a few bad bytes in UTF-8", utf8WithStrayBytes, {}, "UTF-8", "UTF-8"},
        {"a label the bytes do not fit is passed over", gbk, {"utf-8", "gb2312"}, "BIG5", "GB18030"},
        {"an unknown label is passed over", utf8, {"no-such-code"}, "GBK", "UTF-8"},
        {"BIG5 bytes labelled big5", *big5, {"big5"}, "UTF-8", "BIG5"},
        {"GBK bytes with a stray byte",
         gbk.substr(0, 100) + "\xFF" + gbk.substr(100),
         {"gbk"},
         "UTF-8",
         "GB18030"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8, {}, "UTF-8", "UTF-8"},
        {"plain ASCII labelled gbk", ascii, {"gbk"}, "UTF-8", "GB18030"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decidePageCode(c.bytes, c.declared, c.fallback), c.expected) << c.what;
        // Decided and decoded in one pass: the same encoding, and the text decodeLenient gives in it.
        const PageDecoding page = decidePageCodeAndDecode(c.bytes, c.declared, c.fallback);
        EXPECT_EQ(page.code, c.expected) << c.what;
        EXPECT_EQ(page.text, decodeLenient(c.bytes, c.expected)) << c.what;
    }
}

TEST(PageCode, LenientDecodingDoesNotGrowPlainText) {
    // Decoding keeps UTF-8 as it is and grows GBK by half at most; bad bytes cost three bytes each.
    const std::string utf8 = chineseText();
    EXPECT_EQ(decodeLenient(utf8, "UTF-8"), utf8);
    EXPECT_EQ(decodeLenient("\xEF\xBB\xBF" + utf8, "UTF-8"), utf8);
    const std::string gbk = *encodeText(utf8, "GBK");
    EXPECT_EQ(decodeLenient(gbk, "GBK"), utf8);
    EXPECT_LE(decodeLenient(gbk, "GBK").size(), gbk.size() * 3 / 2);
    // Long enough to span many pieces of the converter, with a character across every boundary.
    std::string longGbk;
    while (longGbk.size() < 100000) {
        longGbk += gbk;
    }
    std::string longUtf8;
    while (longUtf8.size() < decodeLenient(longGbk, "GB18030").size()) {
        longUtf8 += utf8;
    }
    EXPECT_EQ(decodeLenient(longGbk, "GB18030"), longUtf8);
    EXPECT_EQ(decodeLenient(*encodeText("𠀀a", "UTF-16LE"), "UTF-16LE"), "𠀀a");
}

}  // namespace
}  // namespace tomewick

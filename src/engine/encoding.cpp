#include "engine/encoding.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace tomewick {
namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr openConverter(std::string_view code) {
    UErrorCode status = U_ZERO_ERROR;
    std::string name(code);
    ConverterPtr conv(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return conv;
}

bool isUtf8Name(std::string_view code) {
    std::string upper = upperAscii(code);
    return upper == "UTF-8" || upper == "UTF8";
}

// Converts to UTF-16 with the given callback behaviour; false when stopped on bad bytes.
bool toUtf16(UConverter* conv, std::string_view bytes, bool stopOnError, std::u16string& out) {
    UErrorCode status = U_ZERO_ERROR;
    if (stopOnError) {
        ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    } else {
        // Always U+FFFD, never the encoding's own substitution byte.
        static const UChar replacement[] = {0xFFFD};
        ucnv_setSubstString(conv, replacement, 1, &status);
        status = U_ZERO_ERROR;
        ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
    }
    if (U_FAILURE(status)) {
        return false;
    }
    out.assign(bytes.size() * 2 + 16, u'\0');
    const char* src = bytes.data();
    const char* srcEnd = bytes.data() + bytes.size();
    UChar* target = reinterpret_cast<UChar*>(out.data());
    UChar* targetEnd = target + out.size();
    status = U_ZERO_ERROR;
    ucnv_toUnicode(conv, &target, targetEnd, &src, srcEnd, nullptr, true, &status);
    if (U_FAILURE(status)) {
        return false;
    }
    out.resize(target - reinterpret_cast<UChar*>(out.data()));
    return true;
}

std::string utf16ToUtf8(const std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8WithSub(nullptr, 0, &length, reinterpret_cast<const UChar*>(text.data()),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    std::string out(length, '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), length, &length, reinterpret_cast<const UChar*>(text.data()),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    return out;
}

void dropByteOrderMark(std::u16string& text) {
    if (!text.empty() && text.front() == u'\uFEFF') {
        text.erase(0, 1);
    }
}

// Counts the byte sequences that form no character instead of substituting them.
void countingToUCallback(const void* context, UConverterToUnicodeArgs*, const char*, int32_t,
                         UConverterCallbackReason reason, UErrorCode* error) {
    if (reason <= UCNV_IRREGULAR) {
        ++*static_cast<std::size_t*>(const_cast<void*>(context));
        *error = U_ZERO_ERROR;
    }
}

// Counts the byte sequences that form no character and puts U+FFFD (the substitution string) for each.
void countingSubstituteCallback(const void* context, UConverterToUnicodeArgs* args, const char* units,
                                int32_t length, UConverterCallbackReason reason, UErrorCode* error) {
    if (reason <= UCNV_IRREGULAR) {
        ++*static_cast<std::size_t*>(const_cast<void*>(context));
    }
    UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, reason, error);
}

// UTF-16 to UTF-8 a piece at a time; a lead surrogate at a piece's end waits for its trail. Written
// straight into the string's room, as a character at a time through append() costs more than the
// conversion itself.
class Utf8Appender {
public:
    explicit Utf8Appender(std::string& out) : m_out(out) {}
    void append(const UChar* text, std::size_t length) {
        const std::size_t start = m_out.size();
        m_out.resize(start + length * 3 + 4);
        char* p = m_out.data() + start;
        for (std::size_t i = 0; i < length; ++i) {
            const UChar c = text[i];
            if (c < 0x80 && m_lead == 0) {
                *p++ = static_cast<char>(c);
                continue;
            }
            if (m_lead != 0) {
                const UChar lead = m_lead;
                m_lead = 0;
                if (U16_IS_TRAIL(c)) {
                    p = put(p, U16_GET_SUPPLEMENTARY(lead, c));
                    continue;
                }
                p = put(p, 0xFFFD);
            }
            if (U16_IS_LEAD(c)) {
                m_lead = c;
            } else if (U16_IS_TRAIL(c)) {
                p = put(p, 0xFFFD);
            } else {
                p = put(p, c);
            }
        }
        m_out.resize(static_cast<std::size_t>(p - m_out.data()));
    }
    void finish() {
        if (m_lead != 0) {
            const std::size_t start = m_out.size();
            m_out.resize(start + 4);
            m_out.resize(static_cast<std::size_t>(put(m_out.data() + start, 0xFFFD) - m_out.data()));
        }
        m_lead = 0;
    }

private:
    static char* put(char* p, UChar32 c) {
        auto* out = reinterpret_cast<uint8_t*>(p);
        int32_t n = 0;
        [[maybe_unused]] UBool error = false;
        U8_APPEND(out, n, 4, c, error);
        return p + n;
    }
    std::string& m_out;
    UChar m_lead = 0;
};

// Runs the converter over `bytes` a piece at a time, handing each piece of UTF-16 to `sink`.
template <typename Sink>
bool convertInPieces(UConverter* conv, std::string_view bytes, Sink&& sink) {
    constexpr std::size_t kPiece = 8192;
    UChar piece[kPiece];
    const char* src = bytes.data();
    const char* srcEnd = bytes.data() + bytes.size();
    while (true) {
        UChar* target = piece;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(conv, &target, piece + kPiece, &src, srcEnd, nullptr, true, &status);
        sink(piece, static_cast<std::size_t>(target - piece));
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            continue;
        }
        return U_SUCCESS(status);
    }
}

}  // namespace

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string detectEncoding(std::string_view bytes) {
    uchardet_t detector = uchardet_new();
    if (!detector) {
        return {};
    }
    std::string guess;
    if (uchardet_handle_data(detector, bytes.data(), bytes.size()) == 0) {
        uchardet_data_end(detector);
        const char* name = uchardet_get_charset(detector);
        if (name) {
            guess = name;
        }
    }
    uchardet_delete(detector);
    return guess;
}

bool isKnownEncoding(std::string_view code) {
    return !code.empty() && openConverter(code) != nullptr;
}

std::string decodeLenient(std::string_view bytes, std::string_view code) {
    // Pages labelled GB2312 are nearly always GBK or GB18030, their supersets; ICU's GB2312 converter
    // would turn every character beyond GB2312 into control characters instead of reading it.
    if (upperAscii(code) == "GB2312") {
        code = "GB18030";
    }
    ConverterPtr conv = code.empty() ? nullptr : openConverter(code);
    if (!conv) {
        conv = openConverter("UTF-8");
        code = "UTF-8";
    }
    if (isUtf8Name(code) && isValidUtf8(bytes)) {
        // Nothing to convert: a copy, without the byte-order mark.
        return std::string(bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes);
    }
    UErrorCode status = U_ZERO_ERROR;
    // Always U+FFFD, never the encoding's own substitution byte.
    static const UChar replacement[] = {0xFFFD};
    ucnv_setSubstString(conv.get(), replacement, 1, &status);
    status = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
    // Converted a piece at a time: the page is never held as UTF-16 as a whole.
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    Utf8Appender appender(out);
    bool first = true;
    convertInPieces(conv.get(), bytes, [&](const UChar* text, std::size_t length) {
        if (first && length > 0) {
            first = false;
            if (text[0] == 0xFEFF) {
                ++text;
                --length;
            }
        }
        appender.append(text, length);
    });
    appender.finish();
    return out;
}

bool isValidUtf8(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        return false;
    }
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    while (i < length) {
        // Markup is mostly ASCII: eight bytes at a time while none has its high bit set.
        while (i + 8 <= length) {
            std::uint64_t word;
            std::memcpy(&word, s + i, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            i += 8;
        }
        if (i >= length) {
            break;
        }
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

Result<std::string> decodeStrict(std::string_view bytes, std::string_view code) {
    ConverterPtr conv = openConverter(code.empty() ? std::string_view("UTF-8") : code);
    if (!conv) {
        return Result<std::string>::failure("未知的编码: " + std::string(code));
    }
    std::u16string wide;
    if (!toUtf16(conv.get(), bytes, true, wide)) {
        return Result<std::string>::failure("内容不是有效的 " + std::string(code) + " 编码");
    }
    dropByteOrderMark(wide);
    return utf16ToUtf8(wide);
}

Result<std::string> encodeText(std::string_view utf8, std::string_view code) {
    if (isUtf8Name(code)) {
        // Nothing to convert: the text only has to be valid.
        if (!isValidUtf8(utf8)) {
            return Result<std::string>::failure("文本不是有效的 UTF-8");
        }
        return std::string(utf8);
    }
    ConverterPtr conv = openConverter(code);
    if (!conv) {
        return Result<std::string>::failure("未知的编码: " + std::string(code));
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t wideLength = 0;
    u_strFromUTF8(nullptr, 0, &wideLength, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return Result<std::string>::failure("文本不是有效的 UTF-8");
    }
    std::u16string wide(wideLength, u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(wide.data()), wideLength, &wideLength, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status)) {
        return Result<std::string>::failure("文本不是有效的 UTF-8");
    }
    status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    std::string out(
        static_cast<size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(wide.size() + 1, ucnv_getMaxCharSize(conv.get()))),
        '\0');
    char* target = out.data();
    const UChar* src = reinterpret_cast<const UChar*>(wide.data());
    status = U_ZERO_ERROR;
    ucnv_fromUnicode(conv.get(), &target, out.data() + out.size(), &src, src + wide.size(), nullptr, true,
                     &status);
    if (U_FAILURE(status)) {
        return Result<std::string>::failure("文本中有 " + std::string(code) + " 无法表示的字符");
    }
    out.resize(target - out.data());
    return out;
}

std::string canonicalCodeName(std::string_view code) {
    std::string upper = upperAscii(code);
    // GB2312 and GBK labels are nearly always GBK or GB18030 bytes: read them as the superset.
    if (upper == "GB2312" || upper == "GBK" || upper == "X-GBK" || upper == "CP936" || upper == "EUC-CN" ||
        upper == "CSGB2312" || upper == "GB_2312-80" || upper == "GB18030") {
        return "GB18030";
    }
    if (upper == "UTF8") {
        return "UTF-8";
    }
    return upper;
}

DecodeFit measureDecoding(std::string_view bytes, std::string_view code) {
    DecodeFit fit;
    ConverterPtr conv = code.empty() ? nullptr : openConverter(canonicalCodeName(code));
    if (!conv) {
        return fit;
    }
    fit.known = true;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv.get(), countingToUCallback, &fit.errors, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        fit.known = false;
        return fit;
    }
    convertInPieces(conv.get(), bytes, [&](const UChar* text, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) {
            fit.nonAscii += text[i] >= 0x80 ? 1 : 0;
        }
    });
    return fit;
}

DecodeFit decodeMeasured(std::string_view bytes, std::string_view code, std::string& out) {
    DecodeFit fit;
    out.clear();
    const std::string name = code.empty() ? std::string() : canonicalCodeName(code);
    ConverterPtr conv = name.empty() ? nullptr : openConverter(name);
    if (!conv) {
        return fit;
    }
    fit.known = true;
    if (isUtf8Name(name) && isValidUtf8(bytes)) {
        // Nothing to convert and nothing bad in it.
        out.assign(bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes);
        fit.nonAscii = static_cast<std::size_t>(std::count_if(
            bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xC0; }));
        return fit;
    }
    UErrorCode status = U_ZERO_ERROR;
    static const UChar replacement[] = {0xFFFD};
    ucnv_setSubstString(conv.get(), replacement, 1, &status);
    status = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv.get(), countingSubstituteCallback, &fit.errors, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        fit.known = false;
        return fit;
    }
    out.reserve(bytes.size() + bytes.size() / 4);
    Utf8Appender appender(out);
    bool first = true;
    std::size_t high = 0;
    convertInPieces(conv.get(), bytes, [&](const UChar* text, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) {
            high += text[i] >= 0x80 ? 1 : 0;
        }
        if (first && length > 0) {
            first = false;
            if (text[0] == 0xFEFF) {
                ++text;
                --length;
            }
        }
        appender.append(text, length);
    });
    appender.finish();
    // The substituted characters are no text of the page (measureDecoding never counts them).
    fit.nonAscii = high - std::min(high, fit.errors);
    return fit;
}

bool bytesFitEncoding(std::string_view bytes, std::string_view code) {
    const DecodeFit fit = measureDecoding(bytes, code);
    // A few bad bytes in a long page (a cut character, a stray byte) do not make it another encoding.
    return fit.known && fit.errors * 100 <= fit.nonAscii;
}

namespace {

bool holdsUtf8Text(std::string_view bytes) {
    if (isValidUtf8(bytes)) {
        return std::any_of(bytes.begin(), bytes.end(),
                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    }
    const DecodeFit fit = measureDecoding(bytes, "UTF-8");
    return fit.nonAscii > 0 && fit.errors * 100 <= fit.nonAscii;
}

}  // namespace

namespace {

bool fits(const DecodeFit& fit) {
    return fit.known && fit.errors * 100 <= fit.nonAscii;
}

// measureDecoding(bytes, "UTF-8") without the converter: bad sequences are counted as it counts them
// (each maximal bad part once), so GBK bytes are ruled out after a few hundred bytes. Stopped early,
// the counts only tell that the bytes do not fit.
DecodeFit measureUtf8(std::string_view bytes) {
    DecodeFit fit;
    fit.known = true;
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
    int32_t i = 0;
    while (i < length) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            // Past one bad sequence per hundred of the bytes left, the page cannot be UTF-8: stop here.
            if (++fit.errors * 100 > fit.nonAscii + static_cast<std::size_t>(length - i)) {
                return fit;
            }
        } else {
            fit.nonAscii += c > 0xFFFF ? 2 : 1;
        }
    }
    return fit;
}

}  // namespace

PageDecoding decidePageCodeAndDecode(std::string_view bytes, const std::vector<std::string>& declared,
                                     std::string_view fallback) {
    PageDecoding page;
    // Each trial decodes the page once; the first that fits is the page's text.
    if (isValidUtf8(bytes)) {
        if (std::any_of(bytes.begin(), bytes.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
            page.code = "UTF-8";
            decodeMeasured(bytes, page.code, page.text);
            return page;
        }
    } else if (const DecodeFit fit = measureUtf8(bytes); fit.nonAscii > 0 && fits(fit)) {
        // Rarely so: UTF-8 with a stray byte. The converter decodes it as decodeLenient would.
        if (fits(decodeMeasured(bytes, "UTF-8", page.text))) {
            page.code = "UTF-8";
            return page;
        }
    }
    for (const auto& name : declared) {
        if (!name.empty() && fits(decodeMeasured(bytes, name, page.text))) {
            page.code = canonicalCodeName(name);
            return page;
        }
    }
    const std::string guess = canonicalCodeName(detectEncoding(bytes));
    if (!guess.empty() && guess != "ASCII" && guess != "US-ASCII" &&
        fits(decodeMeasured(bytes, guess, page.text))) {
        page.code = guess;
        return page;
    }
    page.code = std::string(fallback);
    page.text = decodeLenient(bytes, page.code);
    return page;
}

std::string decidePageCode(std::string_view bytes, const std::vector<std::string>& declared,
                           std::string_view fallback) {
    if (holdsUtf8Text(bytes)) {
        return "UTF-8";
    }
    for (const auto& name : declared) {
        if (!name.empty() && bytesFitEncoding(bytes, name)) {
            return canonicalCodeName(name);
        }
    }
    std::string guess = canonicalCodeName(detectEncoding(bytes));
    // ASCII is a subset of everything: as a name for the page it would spoil any other byte.
    if (!guess.empty() && guess != "ASCII" && guess != "US-ASCII" && bytesFitEncoding(bytes, guess)) {
        return guess;
    }
    return std::string(fallback);
}

}  // namespace tomewick

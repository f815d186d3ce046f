#include "engine/encoding.h"

#include <memory>
#include <vector>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>
#include <uchardet/uchardet.h>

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
    }
    std::u16string wide;
    if (!toUtf16(conv.get(), bytes, false, wide)) {
        // Unreachable with a substituting callback; keep the promise of never failing.
        return {};
    }
    dropByteOrderMark(wide);
    return utf16ToUtf8(wide);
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
    if (isUtf8Name(code)) {
        return std::string(utf8);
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

}  // namespace tomewick

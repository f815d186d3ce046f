#include "engine/chinese_convert.h"

#include <opencc/opencc.h>

#include <mutex>

#include "engine/utf8.h"

namespace tomewick {

namespace {

class Converter {
public:
    explicit Converter(const char* config) : m_handle(opencc_open(config)) {
        if (!usable()) {
            const char* why = opencc_error();
            m_error = std::string("OpenCC: ") + config + ": " + (why ? why : "cannot be loaded");
        }
    }
    ~Converter() {
        if (usable()) {
            opencc_close(m_handle);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    Result<std::string> convert(std::string_view text) {
        if (!usable()) {
            return Result<std::string>::failure(m_error);
        }
        std::lock_guard lock(m_mutex);
        // OpenCC hands back a C string, so a NUL byte of the text would end it there: the runs between
        // NUL bytes are converted one by one and the NUL bytes kept between them.
        std::string result;
        result.reserve(text.size());
        std::size_t start = 0;
        for (;;) {
            const std::size_t nul = text.find('\0', start);
            const std::string_view run =
                text.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start);
            if (!run.empty()) {
                char* out = opencc_convert_utf8(m_handle, run.data(), run.size());
                if (out == nullptr) {
                    const char* why = opencc_error();
                    return Result<std::string>::failure(std::string("OpenCC: ") +
                                                        (why ? why : "conversion failed"));
                }
                result += out;
                opencc_convert_utf8_free(out);
            }
            if (nul == std::string_view::npos) {
                return result;
            }
            result += '\0';
            start = nul + 1;
        }
    }

private:
    // opencc_open says it failed with the handle (opencc_t)-1.
    bool usable() const {
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        return m_handle != reinterpret_cast<opencc_t>(-1) && m_handle != nullptr;
    }

    opencc_t m_handle;
    std::string m_error;
    std::mutex m_mutex;
};

Converter& converterFor(TextConversion conversion) {
    if (conversion == TextConversion::TraditionalToSimplified) {
        static Converter t2s("t2s.json");
        return t2s;
    }
    static Converter s2t("s2t.json");
    return s2t;
}

}  // namespace

TextConversion textConversionFromInt(int value) {
    switch (value) {
        case 1:
            return TextConversion::TraditionalToSimplified;
        case 2:
            return TextConversion::SimplifiedToTraditional;
        default:
            return TextConversion::None;
    }
}

bool parseTextConversion(std::string_view name, TextConversion& out) {
    if (name == "t2s") {
        out = TextConversion::TraditionalToSimplified;
        return true;
    }
    if (name == "s2t") {
        out = TextConversion::SimplifiedToTraditional;
        return true;
    }
    return false;
}

Result<std::string> convertChinese(std::string_view utf8, TextConversion conversion) {
    if (conversion == TextConversion::None || utf8.empty()) {
        return std::string(utf8);
    }
    return converterFor(conversion).convert(utf8);
}

std::string_view conversionLanguage(TextConversion conversion) {
    return conversion == TextConversion::SimplifiedToTraditional ? "zh-TW" : "zh-CN";
}

std::string_view textLanguage(std::string_view sample) {
    auto simplified = convertChinese(sample, TextConversion::TraditionalToSimplified);
    if (!simplified) {
        return "zh-CN";
    }
    // Counted in code points; a simplified text is left almost unchanged, a traditional one loses
    // one character in five or more. A few shared forms (著, 乾) change either way.
    std::size_t han = 0, changed = 0, i = 0, k = 0;
    while (i < sample.size() && k < simplified->size()) {
        const char32_t a = nextCodePoint(sample, i);
        const char32_t b = nextCodePoint(*simplified, k);
        if (a >= 0x3400) {
            ++han;
            changed += a != b ? 1 : 0;
        }
    }
    return han > 0 && changed * 20 > han ? "zh-TW" : "zh-CN";
}

}  // namespace tomewick

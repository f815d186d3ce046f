#include "engine/xml_text.h"

#include "engine/utf8.h"

namespace tomewick {

bool isXmlTextCharacter(char32_t cp) {
    const bool xmlChar = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
    const bool nonCharacter = (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
    return xmlChar && !nonCharacter;
}

std::string xmlSafeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t cp = nextCodePoint(text, i);
        if (cp < 0x80 && cp >= 0x20) {
            out += static_cast<char>(cp);
        } else if (isXmlTextCharacter(cp)) {
            // Written anew, never copied: a stray or overlong byte sequence would stay unreadable.
            appendUtf8(out, cp);
        }
    }
    return out;
}

void appendXmlEscaped(std::string& out, std::string_view text, bool attribute) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                if (attribute) {
                    out += "&quot;";
                } else {
                    out += '"';
                }
                break;
            default:
                out += c;
        }
    }
}

std::string xmlEscape(std::string_view text) {
    std::string out;
    const std::string safe = xmlSafeText(text);
    out.reserve(safe.size() + 16);
    appendXmlEscaped(out, safe);
    return out;
}

}  // namespace tomewick

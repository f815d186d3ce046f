#pragma once

// Text written into XML files (the EPUB book, the XLSX workbook) and HTML written back: escaping,
// and the characters XML cannot hold. A title reaches the program from any page (`&#xFFFE;` decodes
// to U+FFFE), and one such character makes the whole file unreadable to every reader.

#include <string>
#include <string_view>

namespace tomewick {

// A character XML 1.0 allows (tab, line ends, and U+0020 to U+10FFFF without surrogates, U+FFFE and
// U+FFFF) that is no Unicode non-character (U+FDD0 to U+FDEF, the last two of every plane).
bool isXmlTextCharacter(char32_t cp);

// The text with every other character removed; bytes that form no UTF-8 become U+FFFD.
std::string xmlSafeText(std::string_view text);

// Appends `text` with &, < and > escaped, and " too for an attribute value. Nothing is removed.
void appendXmlEscaped(std::string& out, std::string_view text, bool attribute = false);

// xmlSafeText, escaped for an element's text.
std::string xmlEscape(std::string_view text);

}  // namespace tomewick

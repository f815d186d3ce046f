#pragma once

// Character encodings: detection of byte strings and conversion to and from UTF-8.

#include <string>
#include <string_view>

#include "engine/result.h"

namespace tomewick {

// The detector's guess for the bytes, as it names it (for example "GB18030", "UTF-8", "ASCII"),
// or empty text when it has none.
std::string detectEncoding(std::string_view bytes);

// True when the converter knows the encoding name.
bool isKnownEncoding(std::string_view code);

// Decodes bytes to UTF-8 and never fails: bytes that form no character become U+FFFD, and an
// encoding name the converter does not know decodes as UTF-8. A leading byte-order mark is dropped.
// GB2312 is read as its superset GB18030.
std::string decodeLenient(std::string_view bytes, std::string_view code);

// Decodes bytes to UTF-8; fails on an unknown encoding name or on bytes that form no character.
Result<std::string> decodeStrict(std::string_view bytes, std::string_view code);

// Encodes UTF-8 text in the named encoding; fails on an unknown name, on invalid UTF-8 input and
// on a character the encoding cannot hold.
Result<std::string> encodeText(std::string_view utf8, std::string_view code);

// Upper-case ASCII copy of an encoding name.
std::string upperAscii(std::string_view text);

}  // namespace tomewick

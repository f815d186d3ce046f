#pragma once

// Character encodings: detection of byte strings and conversion to and from UTF-8.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// How bytes decode in an encoding: characters beyond ASCII, and byte sequences that form none.
struct DecodeFit {
    bool known = false;  // the converter knows the name
    std::size_t nonAscii = 0;
    std::size_t errors = 0;
};
DecodeFit measureDecoding(std::string_view bytes, std::string_view code);

// The bytes are text in `code`: a known name, and at most one bad sequence per hundred characters
// beyond ASCII (a cut character or a stray byte in a long page does not make it another encoding).
bool bytesFitEncoding(std::string_view bytes, std::string_view code);

// The one name used for an encoding label: upper case, GB2312 and GBK labels as GB18030 (their
// superset, which sites' "gb2312" pages really are), "UTF8" as "UTF-8".
std::string canonicalCodeName(std::string_view code);

// The encoding of one page, decided on its own bytes: bytes that are UTF-8 and hold text beyond
// ASCII are UTF-8 (sites often declare gb2312 over UTF-8 bytes); else the first `declared` charset
// (HTTP header, then <meta>) the bytes fit; else the detector's guess when the bytes fit it and it
// is not ASCII (a subset of every encoding, so no name for a page); else `fallback`.
std::string decidePageCode(std::string_view bytes, const std::vector<std::string>& declared,
                           std::string_view fallback);

// decodeLenient and measureDecoding in one pass: the bytes decoded in `code` into `out`, and how they fit.
DecodeFit decodeMeasured(std::string_view bytes, std::string_view code, std::string& out);

// decidePageCode with the page's text: the trial that decides the encoding is the page's decoding,
// kept when it fits, so a page is decoded once.
struct PageDecoding {
    std::string code;
    std::string text;  // as decodeLenient(bytes, code) gives it
};
PageDecoding decidePageCodeAndDecode(std::string_view bytes, const std::vector<std::string>& declared,
                                     std::string_view fallback);

// Upper-case ASCII copy of an encoding name.
std::string upperAscii(std::string_view text);

}  // namespace tomewick

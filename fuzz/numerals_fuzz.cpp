// Chinese numerals both ways, chapter numbers in titles, numbering patterns and the numbered
// chapter file names.
// Controls: a number (8 bytes), a chapter count (2 bytes), writing model, zero fill, remove-old flag.
// Fields: a title or numeral, a numbering pattern, a fill text.

#include <algorithm>
#include <sstream>

#include "engine/chapter_capture.h"
#include "engine/chapter_title.h"
#include "engine/file_utils.h"
#include "engine/numerals.h"
#include "fuzz_input.h"

using namespace tomewick;
using tomewick::fuzz::require;

namespace {

// The reading knows 万 and 亿; 兆 and 京 are written but never read.
constexpr std::uint64_t kReadableBelow = 1'000'000'000'000ULL;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line) && out.size() < 64;) {
        out.push_back(line);
    }
    return out;
}

// A chapter name never leaves the save folder nor breaks the file system's limits.
void checkFileNames(const std::string& title, std::int64_t index, std::int64_t count) {
    const std::string legal = legalFileName(title);
    require(!legal.empty() && legal != "." && legal != "..", "a legal name names a file");
    require(legal.find_first_of(":*?\\/|\"<>") == std::string::npos,
            "a legal name holds no reserved character");
    require(
        std::none_of(legal.begin(), legal.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
        "a legal name holds no control character");
    require(legal.size() <= INT_MAX_FILE_NAME_BYTES, "a legal name fits the file system");

    const std::string file = getChapterFilename(index, count, title);
    require(file.ends_with(".txt") && file.size() <= INT_MAX_FILE_NAME_BYTES, "a chapter file name fits");
    require(file.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos,
            "a chapter file name is no path");

    const int value = static_cast<int>(index) - static_cast<int>(count);
    require(requestInt(" " + std::to_string(value) + "\t") == value, "a written integer reads back");
    requestInt(title);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::FuzzInput in(data, size, 13, 3);
    std::uint64_t number = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        number = (number << 8) | in.control(i);
    }
    // Most interesting numbers are small: the first byte picks how many bytes count.
    number >>= 8 * (in.control(0) % 8);
    const std::uint64_t count = (std::uint64_t{in.control(8)} << 8) | in.control(9);
    const int model = in.small(10, 3);
    const bool zeroFill = in.small(11, 2) != 0;
    const bool removeOld = in.small(12, 2) != 0;
    const std::string& title = in.field(0);
    const std::string& pattern = in.field(1);

    const std::string written = convertDigit2Chinese(number, model);
    if (number < kReadableBelow) {
        require(chineseToNumber(written) == number, "a written numeral reads back as its number");
    }
    require(convertChinese2digit(std::to_string(number)) == std::to_string(number),
            "digits are no Chinese numeral");

    chineseToNumber(title);
    convertChinese2digit(title);
    removeChapterNumber(title);
    chapterNumberToArabic(title);
    chapterNumberToChinese(title);
    if (auto arabic = chapterNumberToArabic(title)) {
        require(arabic->starts_with("第"), "a rewritten chapter number begins with 第");
    }

    isChapterNumberPattern(pattern);
    chapterNumberText(pattern, number, count, zeroFill);
    addChapterNumbers(lines(title), pattern, removeOld, zeroFill);
    getTextIndex(static_cast<std::int64_t>(number), static_cast<std::int64_t>(count), in.field(2));
    checkFileNames(title, static_cast<std::int64_t>(number % 100000), static_cast<std::int64_t>(count));
    return 0;
}

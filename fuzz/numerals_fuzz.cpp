// Chinese numerals both ways, chapter numbers in titles and numbering patterns.
// Controls: a number (8 bytes), a chapter count (2 bytes), writing model, zero fill, remove-old flag.
// Fields: a title or numeral, a numbering pattern, a fill text.

#include <sstream>

#include "engine/chapter_title.h"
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
    return 0;
}

// Users' regular expressions: the translation from Python's dialect, compiling, searching and
// replacing under the step limit.
// Controls: flags, search start. Fields: pattern, replacement, subject.

#include "engine/regex.h"
#include "engine/text_cleanup.h"
#include "fuzz_input.h"

using namespace tomewick;
using tomewick::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::FuzzInput in(data, size, 2, 3);
    const std::string& pattern = in.field(0);
    const std::string& replacement = in.field(1);
    const std::string& subject = in.field(2);

    translatePythonPattern(pattern);
    auto regex = Regex::compile(pattern, in.small(0, 8));
    if (!regex) {
        require(!regex.error().empty(), "a pattern that does not compile says why");
        return 0;
    }
    require(regex->pattern() == pattern, "the pattern is kept as written");

    const bool found = regex->search(subject);
    const auto match = regex->find(subject);
    require(found == match.has_value(), "search and find agree");
    if (match) {
        require(match->begin <= subject.size() && match->end <= subject.size(),
                "a match lies in the subject");
    }
    const std::size_t from = in.control(1) % (subject.size() + 2);
    if (auto later = regex->find(subject, from)) {
        require(later->end <= subject.size() && later->end >= from, "a later match ends after its start");
    }

    const std::string replaced = regex->replaceAll(subject, replacement);
    if (!found) {
        require(replaced == subject, "nothing found, nothing replaced");
    }
    cleanTextAdvertisement(subject, pattern, "", 1);
    return 0;
}

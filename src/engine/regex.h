#pragma once

// Users' regular expressions, written in the dialect people know from Python, run by PCRE2
// (UTF, Unicode classes, JIT when available) with a step limit so no pattern can hang a thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace tomewick {

class Regex {
public:
    enum Flags : unsigned { None = 0, IgnoreCase = 1, MultiLine = 2, DotAll = 4 };

    // Failure text: the compiler's message and the offset in the pattern.
    static Result<Regex> compile(std::string_view pattern, unsigned flags = None);

    // Found anywhere in the subject (a search, not a whole match). A pattern that runs into the
    // step limit counts as not found.
    bool search(std::string_view subject) const;

    // Every non-overlapping match replaced by the literal replacement text.
    std::string replaceAll(std::string_view subject, std::string_view replacement = "") const;

    struct Match {
        std::size_t begin, end;  // byte offsets into the subject
    };
    std::optional<Match> find(std::string_view subject, std::size_t from = 0) const;

    const std::string& pattern() const;

    struct Impl;

private:
    explicit Regex(std::shared_ptr<const Impl> impl) : m_impl(std::move(impl)) {}
    std::shared_ptr<const Impl> m_impl;  // compiled code is shared; match data is per call
};

// The pattern with Python-only escapes rewritten for PCRE2 (\uXXXX, \UXXXXXXXX, \Z).
std::string translatePythonPattern(std::string_view pattern);

}  // namespace tomewick

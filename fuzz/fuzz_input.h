#pragma once

// The layout every fuzz target reads its input in, shared with the seed writer so both agree:
// a fixed number of control bytes (models, counts, flags; missing ones read 0), then text fields
// separated by kFieldSeparator. The last field takes the rest of the input, separators included,
// so a page may hold anything.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace tomewick::fuzz {

inline constexpr char kFieldSeparator = '\x1f';

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size, std::size_t controlCount, std::size_t fieldCount) {
        std::string_view rest(reinterpret_cast<const char*>(data), size);
        for (std::size_t i = 0; i < controlCount; ++i) {
            m_controls.push_back(i < rest.size() ? static_cast<std::uint8_t>(rest[i]) : 0);
        }
        rest.remove_prefix(std::min(controlCount, rest.size()));
        for (std::size_t i = 0; i + 1 < fieldCount; ++i) {
            const std::size_t end = rest.find(kFieldSeparator);
            m_fields.emplace_back(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        m_fields.emplace_back(rest);
    }

    std::uint8_t control(std::size_t i) const { return m_controls.at(i); }
    // A small number from a control byte: 0 .. limit-1.
    int small(std::size_t i, int limit) const { return control(i) % limit; }
    // Text fields are copies: a sanitizer then sees a read past a field's end.
    const std::string& field(std::size_t i) const { return m_fields.at(i); }

private:
    std::vector<std::uint8_t> m_controls;
    std::vector<std::string> m_fields;
};

// The input that FuzzInput reads back as these control bytes and fields.
inline std::string packInput(const std::vector<std::uint8_t>& controls,
                             const std::vector<std::string>& fields) {
    std::string out(controls.begin(), controls.end());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += kFieldSeparator;
        }
        out += fields[i];
    }
    return out;
}

// A property the code promises that does not hold: the fuzzer reports it as a crash.
inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

}  // namespace tomewick::fuzz

#pragma once

// A cheap 64-bit hash of a file's bytes, recorded with a chapter's completion mark so that a file an
// operating system crash cut short, zeroed or lost is told from the one written. FNV-1a over 8-byte
// words (and the last bytes one by one): a few cycles per word, not a defence against anyone.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tomewick {

inline std::uint64_t contentHash(std::string_view bytes) {
    constexpr std::uint64_t kPrime = 1099511628211ULL;
    std::uint64_t h = 14695981039346656037ULL ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        h = (h ^ word) * kPrime;
        h ^= h >> 29;
    }
    for (; i < bytes.size(); ++i) {
        h = (h ^ static_cast<unsigned char>(bytes[i])) * kPrime;
    }
    return h ^ (h >> 32);
}

}  // namespace tomewick

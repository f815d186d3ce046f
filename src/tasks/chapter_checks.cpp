#include "tasks/chapter_checks.h"

#include <algorithm>
#include <charconv>

#include "engine/numerals.h"
#include "engine/utf8.h"

namespace tomewick {

namespace {

bool isBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\u3000' || c == U'\u00a0';
}

// FNV-1a over the text without its blanks, so a re-wrapped copy still matches; and its length.
std::pair<std::uint64_t, std::size_t> fingerprint(std::string_view text) {
    std::uint64_t hash = 1469598103934665603ULL;
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t c = nextCodePoint(text, i);
        if (isBlank(c)) {
            continue;
        }
        ++length;
        for (std::size_t b = start; b < i; ++b) {
            hash = (hash ^ static_cast<unsigned char>(text[b])) * 1099511628211ULL;
        }
    }
    return {hash, length};
}

}  // namespace

std::size_t chapterTextLength(std::string_view text) {
    return fingerprint(text).second;
}

std::uint64_t chapterFingerprint(std::string_view text) {
    return fingerprint(text).first;
}

ChapterChecks::ChapterChecks(std::vector<std::string> signatures, ChapterCheckLimits limits)
    : m_limits(limits) {
    for (std::string& s : signatures) {
        if (!s.empty() && std::find(m_signatures.begin(), m_signatures.end(), s) == m_signatures.end()) {
            m_signatures.push_back(std::move(s));
        }
    }
}

std::size_t ChapterChecks::medianLocked() const {
    if (m_lengthOfIndex.empty()) {
        return 0;
    }
    // The median of a long book moves slowly: it is taken again once the book grew by a 32nd, so a
    // 20,000-chapter book costs a few passes over the lengths rather than one per chapter.
    const std::size_t n = m_lengthOfIndex.size();
    if (m_medianOf > 0 && n - m_medianOf <= m_medianOf / 32) {
        return m_median;
    }
    std::vector<std::size_t> lengths;
    lengths.reserve(m_lengthOfIndex.size());
    for (const auto& [index, length] : m_lengthOfIndex) {
        lengths.push_back(length);
    }
    auto middle = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2);
    std::nth_element(lengths.begin(), middle, lengths.end());
    m_median = *middle;
    m_medianOf = n;
    return m_median;
}

std::size_t ChapterChecks::medianLength() const {
    std::lock_guard lock(m_mutex);
    return medianLocked();
}

bool ChapterChecks::medianTrusted() const {
    std::lock_guard lock(m_mutex);
    return m_lengthOfIndex.size() >= m_limits.medianAfter;
}

void ChapterChecks::rememberLocked(std::int64_t index, std::uint64_t hash, std::size_t length) {
    m_indexOfHash.emplace(hash, index);
    m_lengthOfIndex[index] = length;
}

ChapterVerdict ChapterChecks::check(std::int64_t index, std::string_view text) {
    const auto [hash, length] = fingerprint(text);
    std::lock_guard lock(m_mutex);
    ChapterVerdict v;
    v.length = length;
    const std::size_t median = medianLocked();
    const bool medianTrusted = m_lengthOfIndex.size() >= m_limits.medianAfter;

    if (length < std::max(m_limits.blockPageLongest, median / 2)) {
        for (const std::string& s : m_signatures) {
            if (text.find(s) != std::string_view::npos) {
                v.rejection = ChapterRejection::BlockPage;
                v.reason = "疑似封锁页面（含“" + s + "”）";
                return v;
            }
        }
    }
    if (auto it = m_indexOfHash.find(hash); it != m_indexOfHash.end() && it->second != index) {
        v.rejection = ChapterRejection::SameAsAnother;
        v.sameAs = it->second;
        v.reason = "与第" + std::to_string(it->second + 1) + "章内容相同";
        return v;
    }
    if (medianTrusted && static_cast<double>(length) < m_limits.shortShare * static_cast<double>(median)) {
        v.rejection = ChapterRejection::TooShort;
        v.reason = "内容过短（" + std::to_string(length) + "字，中位数" + std::to_string(median) + "字）";
        return v;
    }
    rememberLocked(index, hash, length);
    return v;
}

void ChapterChecks::keep(std::int64_t index, std::string_view text) {
    const auto [hash, length] = fingerprint(text);
    std::lock_guard lock(m_mutex);
    rememberLocked(index, hash, length);
}

bool IntegrityReport::clean() const {
    return missing.empty() && rejected.empty() && duplicated.empty() && suspiciouslyShort.empty() &&
           gaps.empty();
}

std::vector<std::int64_t> IntegrityReport::toRecapture() const {
    std::vector<std::int64_t> out(missing.begin(), missing.end());
    for (const auto& r : rejected) {
        out.push_back(r.index);
    }
    for (const auto& d : duplicated) {
        out.push_back(d.index);
    }
    out.insert(out.end(), suspiciouslyShort.begin(), suspiciouslyShort.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<std::int64_t> IntegrityReport::keepable() const {
    std::vector<std::int64_t> out;
    for (const auto& r : rejected) {
        if (r.keepable) {
            out.push_back(r.index);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::uint64_t> chapterNumberOfTitle(std::string_view title) {
    static constexpr std::string_view kPrefix = "第";
    for (std::size_t at = title.find(kPrefix); at != std::string_view::npos;
         at = title.find(kPrefix, at + 1)) {
        // The numeral runs from after 第 to the first 章 or 回; blanks around it are allowed.
        const std::size_t from = at + kPrefix.size();
        std::size_t unit = std::string_view::npos;
        for (std::string_view u : {"章", "回"}) {
            unit = std::min(unit, title.find(u, from));
        }
        if (unit == std::string_view::npos || unit - from > 40) {
            continue;
        }
        std::string numeral;
        for (char c : title.substr(from, unit - from)) {
            if (c != ' ') {
                numeral += c;
            }
        }
        if (numeral.empty()) {
            continue;
        }
        if (numeral.find_first_not_of("0123456789") == std::string::npos) {
            std::uint64_t number = 0;
            auto [ptr, ec] = std::from_chars(numeral.data(), numeral.data() + numeral.size(), number);
            if (ec == std::errc()) {
                return number;
            }
            continue;
        }
        if (auto number = chineseToNumber(numeral)) {
            return number;
        }
    }
    return std::nullopt;
}

IntegrityReport buildIntegrityReport(const std::vector<ChapterOutcome>& chapters) {
    IntegrityReport report;
    std::optional<std::uint64_t> previous;
    std::int64_t previousIndex = 0;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const ChapterOutcome& c = chapters[i];
        const auto index = static_cast<std::int64_t>(i);
        const ChapterRejection r = c.verdict.rejection;
        if (!c.captured && r == ChapterRejection::None) {
            report.missing.push_back(index);
        } else if (c.captured && r != ChapterRejection::None && c.kept) {
            report.kept.push_back({index, c.verdict.reason});
        } else if (!c.captured || r == ChapterRejection::BlockPage) {
            report.rejected.push_back({index, c.verdict.reason, !c.captured && c.keepable, c.shared});
        } else if (r == ChapterRejection::SameAsAnother) {
            report.duplicated.push_back({index, c.verdict.sameAs});
        } else if (r == ChapterRejection::TooShort) {
            report.suspiciouslyShort.push_back(index);
        } else if (!c.rejectedBefore.empty()) {
            report.retried.push_back({index, c.rejectedBefore});
        }
        // A number that goes down or repeats starts a new volume or is a notice: no gap.
        if (auto number = chapterNumberOfTitle(c.title)) {
            if (previous && *number > *previous + 1) {
                report.gaps.push_back({previousIndex, *previous + 1, *number - 1});
            }
            previous = number;
            previousIndex = index;
        }
    }
    return report;
}

}  // namespace tomewick

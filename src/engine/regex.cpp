#include "engine/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <utility>

#include "engine/log.h"

namespace tomewick {

namespace {

// Enough for any sensible pattern on a long page, small enough that exponential backtracking
// gives up in well under a second.
constexpr uint32_t kMatchLimit = 20'000'000;
constexpr uint32_t kDepthLimit = 20'000'000;
constexpr uint32_t kHeapLimitKiB = 256 * 1024;
// Long runs of a repeated group on a whole page need more than the default 32 KiB of JIT stack.
constexpr std::size_t kJitStackMax = std::size_t{32} * 1024 * 1024;

// A JIT stack may only be used by one match at a time, so every thread has its own.
pcre2_jit_stack* threadJitStack(void*) {
    struct Holder {
        pcre2_jit_stack* stack = pcre2_jit_stack_create(std::size_t{64} * 1024, kJitStackMax, nullptr);
        ~Holder() { pcre2_jit_stack_free(stack); }
    };
    thread_local Holder holder;
    return holder.stack;
}

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

std::string errorText(int code) {
    PCRE2_UCHAR buffer[256];
    int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    if (n < 0) {
        return "error " + std::to_string(code);
    }
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

}  // namespace

// Compiled code and its match settings; immutable once made, so every thread may share it.
struct CompiledPattern {
    std::string pattern;
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;  // only read while matching
    std::string error;                       // set when the pattern does not compile

    CompiledPattern() = default;
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;
    ~CompiledPattern() {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

struct Regex::Impl {
    std::shared_ptr<const CompiledPattern> compiled;
    mutable std::atomic<bool> limitLogged{false};  // one log line per compiled expression

    // >= 0: match; PCRE2_ERROR_NOMATCH or a limit: no match.
    int match(std::string_view subject, std::size_t from, uint32_t options, pcre2_match_data* data) const {
        auto subj = reinterpret_cast<PCRE2_SPTR>(subject.data());
        // pcre2_match runs the JIT code itself whenever the options allow it.
        int rc = pcre2_match(compiled->code, subj, subject.size(), from, options, data, compiled->context);
        if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) {
            if (!limitLogged.exchange(true)) {
                logLine("regular expression gave up (" + errorText(rc) + "): " + compiled->pattern);
            }
            return PCRE2_ERROR_NOMATCH;
        }
        return rc;
    }
};

namespace {

// Match data is reused by every match of a thread; it only grows to the most groups seen.
pcre2_match_data* threadMatchData(const pcre2_code* code) {
    struct Holder {
        pcre2_match_data* data = nullptr;
        ~Holder() { pcre2_match_data_free(data); }
    };
    thread_local Holder holder;
    uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    if (!holder.data || pcre2_get_ovector_count(holder.data) < groups + 1) {
        pcre2_match_data_free(holder.data);
        holder.data = pcre2_match_data_create(std::max<uint32_t>(groups + 1, 16), nullptr);
    }
    return holder.data;
}

// Hands out the one matching thread's data for the time of one call. A nested call on the same
// thread (none today) gets its own.
struct MatchData {
    explicit MatchData(const pcre2_code* code) {
        thread_local bool inUse = false;
        if (inUse) {
            owned = pcre2_match_data_create_from_pattern(code, nullptr);
            data = owned;
        } else {
            data = threadMatchData(code);
            flag = &inUse;
            inUse = true;
        }
    }
    ~MatchData() {
        if (flag) {
            *flag = false;
        }
        pcre2_match_data_free(owned);
    }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
    pcre2_match_data* data = nullptr;
    pcre2_match_data* owned = nullptr;
    bool* flag = nullptr;
};

std::shared_ptr<const CompiledPattern> compilePattern(std::string_view pattern, unsigned flags) {
    auto compiled = std::make_shared<CompiledPattern>();
    compiled->pattern = std::string(pattern);
    std::string translated = translatePythonPattern(pattern);

    // ALT_CIRCUMFLEX: "^" in multi-line mode also matches after a final line end, as in Python.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_CIRCUMFLEX;
    if (flags & Regex::IgnoreCase) {
        options |= PCRE2_CASELESS;
    }
    if (flags & Regex::MultiLine) {
        options |= PCRE2_MULTILINE;
    }
    if (flags & Regex::DotAll) {
        options |= PCRE2_DOTALL;
    }
    pcre2_compile_context* cctx = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(cctx, PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                                   options, &error, &offset, cctx);
    pcre2_compile_context_free(cctx);
    if (!compiled->code) {
        compiled->error = errorText(error) + " (offset " + std::to_string(offset) + ")";
        return compiled;
    }
    pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);  // without JIT the interpreter serves
    compiled->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(compiled->context, kMatchLimit);
    pcre2_set_depth_limit(compiled->context, kDepthLimit);
    pcre2_set_heap_limit(compiled->context, kHeapLimitKiB);
    pcre2_jit_stack_assign(compiled->context, threadJitStack, nullptr);
    return compiled;
}

// Every chapter of a run cleans its text with the same few expressions: compiling and JIT-compiling
// them once instead of per chapter is most of a chapter's regex cost.
class PatternCache {
public:
    static bool worthCaching(std::string_view pattern) { return pattern.size() <= kMaxCachedLength; }

    std::shared_ptr<const CompiledPattern> get(std::string_view pattern, unsigned flags) {
        Key key{flags, std::string(pattern)};
        {
            std::lock_guard lock(m_mutex);
            if (auto it = m_entries.find(key); it != m_entries.end()) {
                return it->second;
            }
        }
        auto compiled = compilePattern(pattern, flags);  // outside the lock: compiling may be slow
        std::lock_guard lock(m_mutex);
        if (m_entries.size() >= kMaxEntries) {
            m_entries.clear();  // patterns come and go with the rules in use; start over
        }
        m_entries.emplace(std::move(key), compiled);
        return compiled;
    }

private:
    using Key = std::pair<unsigned, std::string>;
    static constexpr std::size_t kMaxEntries = 256;
    static constexpr std::size_t kMaxCachedLength = 4096;
    std::mutex m_mutex;
    std::map<Key, std::shared_ptr<const CompiledPattern>> m_entries;
};

PatternCache& patternCache() {
    static PatternCache* cache = new PatternCache;  // never destroyed: threads may match at exit
    return *cache;
}

std::size_t nextCharOffset(std::string_view s, std::size_t at) {
    ++at;
    while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) {
        ++at;
    }
    return at;
}

}  // namespace

std::string translatePythonPattern(std::string_view pattern) {
    std::string out;
    out.reserve(pattern.size() + 8);
    bool inClass = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size()) {
            char e = pattern[i + 1];
            std::size_t digits = e == 'u' ? 4 : e == 'U' ? 8 : 0;
            if (digits && i + 2 + digits <= pattern.size()) {
                bool hex = true;
                for (std::size_t k = 0; k < digits; ++k) {
                    hex = hex && isHex(pattern[i + 2 + k]);
                }
                if (hex) {
                    out += "\\x{";
                    out.append(pattern.substr(i + 2, digits));
                    out += '}';
                    i += 1 + digits;
                    continue;
                }
            }
            out += '\\';
            out += (e == 'Z' && !inClass) ? 'z' : e;
            ++i;
            continue;
        }
        if (inClass) {
            inClass = c != ']';
            out += c;
            continue;
        }
        if (c == '[') {
            // A "]" right after "[" or "[^" is a member, not the end.
            out += c;
            if (i + 1 < pattern.size() && pattern[i + 1] == '^') {
                out += pattern[++i];
            }
            if (i + 1 < pattern.size() && pattern[i + 1] == ']') {
                out += pattern[++i];
            }
            inClass = true;
            continue;
        }
        if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == ',') {
            // Python reads "{,n}" as "{0,n}"; this PCRE2 would take it literally.
            std::size_t k = i + 2;
            while (k < pattern.size() && pattern[k] >= '0' && pattern[k] <= '9') {
                ++k;
            }
            if (k > i + 2 && k < pattern.size() && pattern[k] == '}') {
                out += "{0";
                continue;
            }
        }
        out += c;
    }
    return out;
}

Result<Regex> Regex::compile(std::string_view pattern, unsigned flags) {
    auto compiled = PatternCache::worthCaching(pattern) ? patternCache().get(pattern, flags)
                                                        : compilePattern(pattern, flags);
    if (!compiled->code) {
        return Result<Regex>::failure(compiled->error);
    }
    auto impl = std::make_shared<Impl>();
    impl->compiled = std::move(compiled);
    return Regex(std::move(impl));
}

const std::string& Regex::pattern() const {
    return m_impl->compiled->pattern;
}

bool Regex::search(std::string_view subject) const {
    MatchData md(m_impl->compiled->code);
    return m_impl->match(subject, 0, 0, md.data) >= 0;
}

std::optional<Regex::Match> Regex::find(std::string_view subject, std::size_t from) const {
    if (from > subject.size()) {
        return std::nullopt;
    }
    MatchData md(m_impl->compiled->code);
    if (m_impl->match(subject, from, 0, md.data) < 0) {
        return std::nullopt;
    }
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.data);
    return Match{ov[0], ov[1]};
}

std::string Regex::replaceAll(std::string_view subject, std::string_view replacement) const {
    MatchData md(m_impl->compiled->code);
    std::string out;
    std::size_t copied = 0;  // subject[0, copied) is already in out
    std::size_t at = 0;
    bool lastEmpty = false;
    bool any = false;
    while (at <= subject.size()) {
        // After an empty match, the next one may not be empty at the same place (as Python's re.sub).
        uint32_t opts = lastEmpty ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
        int rc = m_impl->match(subject, at, opts, md.data);
        if (rc < 0) {
            if (!lastEmpty || at >= subject.size()) {
                break;
            }
            at = nextCharOffset(subject, at);
            lastEmpty = false;
            continue;
        }
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.data);
        std::size_t begin = ov[0], end = ov[1];
        if (!any) {
            out.reserve(subject.size());
            any = true;
        }
        out.append(subject.substr(copied, begin - copied));
        out.append(replacement);
        copied = end;
        lastEmpty = begin == end;
        at = end;
        if (begin > end) {  // \K tricks can do this; never loop on it
            break;
        }
    }
    if (!any) {
        return std::string(subject);
    }
    out.append(subject.substr(copied));
    return out;
}

}  // namespace tomewick

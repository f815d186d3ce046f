#include "engine/file_utils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include <unicode/utf8.h>

#if __has_include(<unistd.h>)
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#define TOMEWICK_HAVE_FSYNC 1
#endif

#include "engine/content_hash.h"
#include "engine/encoding.h"
#include "engine/log.h"

namespace tomewick {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kChunk = std::size_t{64} * 1024;
// An extension longer than this is part of the name, not a file type.
constexpr std::size_t kMaxExtensionBytes = 16;
constexpr std::string_view kUnnamed = "未命名";

class DiskSink : public FileSink {
public:
    ~DiskSink() override { abandon(); }

    Status create(const fs::path& file) override {
        abandon();
        // "x": fail rather than reuse a file another writer just created.
        m_file = std::fopen(file.c_str(), "wbx");
        if (!m_file) {
            return Status::failure(std::strerror(errno));
        }
        // Written in whole chunks: a buffer would only add a copy, and making it asks for the file's size.
        std::setvbuf(m_file, nullptr, _IONBF, 0);
        return success();
    }

    Status write(std::string_view bytes) override {
        if (!m_file) {
            return Status::failure("file not open");
        }
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
            return Status::failure(std::strerror(errno));
        }
        return success();
    }

    Status finish(Durability durability) override {
        if (!m_file) {
            return Status::failure("file not open");
        }
        bool ok = std::fflush(m_file) == 0;
        int error = errno;
#ifdef TOMEWICK_HAVE_FSYNC
        if (ok && durability == Durability::Now && ::fsync(fileno(m_file)) != 0) {
            ok = false;
            error = errno;
        }
#endif
        if (std::fclose(m_file) != 0 && ok) {
            ok = false;
            error = errno;
        }
        m_file = nullptr;
        return ok ? success() : Status::failure(std::strerror(error));
    }

    void abandon() override {
        if (m_file) {
            std::fclose(m_file);
            m_file = nullptr;
        }
    }

private:
    std::FILE* m_file = nullptr;
};

#if __has_include(<unistd.h>)
std::atomic<long long> g_processId{0};

// Asked of the system once per process (a temporary name per file written needs it); a child made by
// fork asks again.
long long currentProcessId() {
    long long pid = g_processId.load(std::memory_order_relaxed);
    if (pid == 0) {
        static const int forgetInChild =
            ::pthread_atfork(nullptr, nullptr, [] { g_processId.store(0, std::memory_order_relaxed); });
        (void)forgetInChild;
        pid = ::getpid();
        g_processId.store(pid, std::memory_order_relaxed);
    }
    return pid;
}
#endif

constexpr std::string_view kTemporaryPrefix = ".tomewick-";
constexpr std::string_view kTemporarySuffix = ".tmp";

// The writer's process id is part of the name, so a later run can tell what a dead writer left
// from what a running one is still writing.
bool isWriterAlive(std::string_view name) {
    std::string_view rest = name.substr(kTemporaryPrefix.size());
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 10) {
        return false;  // not a name of this form: an older writer's, long gone
    }
    long long pid = 0;
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9') {
            return false;
        }
        pid = pid * 10 + (c - '0');
    }
#if __has_include(<unistd.h>)
    if (pid <= 0 || pid > INT_MAX) {
        return false;
    }
    if (pid == currentProcessId()) {
        return true;
    }
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#else
    return true;
#endif
}

// ".tomewick-<pid>-<hex>.tmp", or libzip's own temporary beside such a file (".tmp." and six characters).
bool isTemporaryName(std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix) ||
        name.size() <= kTemporaryPrefix.size() + kTemporarySuffix.size()) {
        return false;
    }
    if (name.ends_with(kTemporarySuffix)) {
        return true;
    }
    constexpr std::size_t kLibzipTail = 7;  // "." and six characters
    if (name.size() < kTemporaryPrefix.size() + kTemporarySuffix.size() + kLibzipTail) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - kLibzipTail);
    const std::string_view stem = name.substr(0, name.size() - kLibzipTail);
    if (tail.front() != '.' || !stem.ends_with(kTemporarySuffix)) {
        return false;
    }
    return std::all_of(tail.begin() + 1, tail.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// Renames only when `to` does not exist; false when it does, or when the system cannot rename that way.
bool renameIfAbsent([[maybe_unused]] const fs::path& from, [[maybe_unused]] const fs::path& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
#else
    return false;
#endif
}

void syncFolder([[maybe_unused]] const fs::path& folder) {
#ifdef TOMEWICK_HAVE_FSYNC
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

Result<std::string> readAllBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return Result<std::string>::failure("无法打开文件: " + file.string());
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return Result<std::string>::failure("无法读取文件: " + file.string());
    }
    return bytes;
}

std::string guessCode(std::string_view bytes) {
    std::string guess = detectEncoding(bytes);
    return guess.empty() ? std::string("UTF-8") : upperAscii(guess);
}

// The converter behind "GB2312" takes the bytes 0x80-0xA0 as C1 controls, so the GBK-only
// characters led by them would pass as GB2312; real GB2312 text has no C1 controls.
bool holdsC1Controls(std::string_view utf8) {
    for (std::size_t i = 0; i + 1 < utf8.size(); ++i) {
        if (utf8[i] == '\xC2' && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            return true;
        }
    }
    return false;
}

bool decodesAsGb2312(std::string_view code) {
    std::string upper = upperAscii(code);
    return upper == "GB2312" || upper == "EUC-CN" || upper == "CSGB2312";
}

std::string toLfLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

// Keeps every well-formed UTF-8 sequence and drops the bytes that form none.
std::string utf8DroppingBadBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    int32_t length = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    while (i < length) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c >= 0) {
            out.append(bytes.data() + start, static_cast<std::size_t>(i - start));
        }
    }
    if (out.starts_with("\xEF\xBB\xBF")) {
        out.erase(0, 3);
    }
    return out;
}

std::string toCrLfLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR LF already there stays one line end, not CR CR LF.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

// Byte offset of the last character boundary at or before `limit`.
std::size_t boundaryAtOrBefore(std::string_view text, std::size_t limit) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    std::size_t boundary = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (static_cast<std::size_t>(i) > limit) {
            break;
        }
        boundary = static_cast<std::size_t>(i);
    }
    return boundary;
}

void appendCodePoint(std::string& out, UChar32 c) {
    char buffer[4];
    int32_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, c);
    out.append(buffer, static_cast<std::size_t>(length));
}

}  // namespace

std::unique_ptr<FileSink> makeDiskSink() {
    return std::make_unique<DiskSink>();
}

Status writeFileAtomically(const fs::path& file, std::string_view bytes) {
    DiskSink sink;
    return writeFileAtomically(file, bytes, sink);
}

Status writeFileAtomically(const fs::path& file, std::string_view bytes, FileSink& sink) {
    return writeFileAtomically(file, bytes, sink, Durability::Now);
}

Status writeFileAtomically(const fs::path& file, std::string_view bytes, FileSink& sink,
                           Durability durability) {
    std::error_code ec;
    if (file.filename().empty()) {
        return Status::failure("不是文件名: " + file.string());
    }
    fs::path temp;
    Status created = Status::failure("");
    for (int attempt = 0; attempt < 8; ++attempt) {
        temp = temporaryFileBeside(file);
        created = sink.create(temp);
        if (created.ok() || !fs::exists(temp, ec)) {
            break;
        }
    }
    if (!created.ok()) {
        return Status::failure("无法创建文件 " + temp.string() + ": " + created.error());
    }
    auto giveUp = [&](const std::string& reason) {
        sink.abandon();
        std::error_code ignored;
        fs::remove(temp, ignored);
        return Status::failure("无法写入文件 " + file.string() + ": " + reason);
    };
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
        Status written = sink.write(bytes.substr(at, kChunk));
        if (!written.ok()) {
            return giveUp(written.error());
        }
    }
    Status finished = sink.finish(durability);
    if (!finished.ok()) {
        return giveUp(finished.error());
    }
    // A new file (the common case) needs no look at the target first.
    if (!renameIfAbsent(temp, file)) {
        // The target is there: a folder is refused, a file that is replaced keeps its permissions.
        const fs::file_status old = fs::status(file, ec);
        if (fs::is_directory(old)) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            return Status::failure("不是文件名: " + file.string());
        }
        if (!ec && fs::is_regular_file(old)) {
            fs::permissions(temp, old.permissions(), ec);
        }
        fs::rename(temp, file, ec);
        if (ec) {
            return giveUp(ec.message());
        }
    }
    if (durability == Durability::Now) {
        syncFolder(file.parent_path());
    }
    return success();
}

Status syncWrittenFiles(const fs::path& folder) {
#ifdef TOMEWICK_HAVE_FSYNC
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Status::failure("cannot open " + folder.string() + ": " + std::strerror(errno));
    }
    // One call for the whole batch, content and names, instead of an fsync per file.
#ifdef __linux__
    const int rc = ::syncfs(fd);
#else
    ::sync();
    const int rc = ::fsync(fd);
#endif
    const int error = errno;
    ::close(fd);
    if (rc != 0) {
        return Status::failure("cannot sync " + folder.string() + ": " + std::strerror(error));
    }
#endif
    return success();
}

std::string detectFileCode(const fs::path& file) {
    Result<std::string> bytes = readAllBytes(file);
    return guessCode(bytes.ok() ? std::string_view(*bytes) : std::string_view());
}

Result<std::string> getTextfileContent(const fs::path& file, std::string_view code) {
    if (!code.empty() && !isKnownEncoding(code)) {
        return Result<std::string>::failure("未知的编码: " + std::string(code));
    }
    Result<std::string> bytes = readAllBytes(file);
    if (!bytes.ok()) {
        return bytes;
    }
    // A guess the converter does not know is treated like bytes that do not decode.
    std::string used = code.empty() ? guessCode(*bytes) : std::string(code);
    if (isKnownEncoding(used)) {
        Result<std::string> text = decodeStrict(*bytes, used);
        if (text.ok() && !(decodesAsGb2312(used) && holdsC1Controls(*text))) {
            return toLfLineEnds(*text);
        }
    }
    return utf8DroppingBadBytes(*bytes);
}

namespace {

Result<WrittenFile> writeTextFileSized(const fs::path& file, std::string_view text, std::string_view code,
                                       FileSink& sink, Durability durability) {
    std::string_view used = code.empty() ? std::string_view("UTF-8") : code;
    Result<std::string> bytes = encodeText(toCrLfLineEnds(text), used);
    if (!bytes.ok()) {
        return Result<WrittenFile>::failure(bytes.error());
    }
    if (Status written = writeFileAtomically(file, *bytes, sink, durability); !written.ok()) {
        return Result<WrittenFile>::failure(written.error());
    }
    return WrittenFile{bytes->size(), contentHash(*bytes)};
}

}  // namespace

Result<WrittenFile> writeTextFileSized(const fs::path& file, std::string_view text, std::string_view code,
                                       Durability durability) {
    DiskSink sink;
    return writeTextFileSized(file, text, code, sink, durability);
}

Status writeTextFile(const fs::path& file, std::string_view text, std::string_view code, FileSink& sink,
                     Durability durability) {
    Result<WrittenFile> written = writeTextFileSized(file, text, code, sink, durability);
    if (!written.ok()) {
        return Status::failure(written.error());
    }
    return success();
}

Status writeTextFile(const fs::path& file, std::string_view text, std::string_view code, FileSink& sink) {
    return writeTextFile(file, text, code, sink, Durability::Now);
}

Status writeTextFile(const fs::path& file, std::string_view text, std::string_view code) {
    DiskSink sink;
    return writeTextFile(file, text, code, sink);
}

std::string legalFileName(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 8);
    const auto* s = reinterpret_cast<const uint8_t*>(name.data());
    int32_t length = static_cast<int32_t>(name.size());
    int32_t i = 0;
    while (i < length) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        switch (c) {
            case ':':
            case '*':
            case '?':
            case '\\':
            case '/':
            case '|':
            case '"':
            case '<':
            case '>':
                appendCodePoint(out, c + 0xFEE0);
                continue;
            default:
                break;
        }
        // Control characters (C0, DEL, C1) have no place in a file name.
        if (c >= 0 && (c < 0x20 || (c >= 0x7F && c <= 0x9F))) {
            continue;
        }
        out.append(name.data() + start, static_cast<std::size_t>(i - start));
    }
    if (out.empty() || out == "." || out == "..") {
        return std::string(kUnnamed);
    }
    return shortenFileName(out, INT_MAX_FILE_NAME_BYTES);
}

std::string shortenFileName(std::string_view name, std::size_t maxBytes) {
    if (name.size() <= maxBytes) {
        return std::string(name);
    }
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0 && name.size() - dot - 1 <= kMaxExtensionBytes &&
        name.size() - dot < maxBytes) {
        std::string_view extension = name.substr(dot);
        std::size_t stem = boundaryAtOrBefore(name.substr(0, dot), maxBytes - extension.size());
        if (stem > 0) {
            return std::string(name.substr(0, stem)) + std::string(extension);
        }
    }
    return std::string(name.substr(0, boundaryAtOrBefore(name, maxBytes)));
}

std::string convertB2Q(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    // Bytes below 0x80 are whole characters in UTF-8, so no decoding is needed.
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c == 0x20) {
            appendCodePoint(out, 0x3000);
        } else if (c >= 0x21 && c <= 0x7E) {
            appendCodePoint(out, c + 0xFEE0);
        } else {
            out += ch;
        }
    }
    return out;
}

bool isEmptyDir(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        return false;
    }
    fs::directory_iterator it(path, ec);
    return !ec && it == fs::directory_iterator();
}

bool createFolderOneLevel(const fs::path& path) {
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path.parent_path(), ec)) {
        return false;
    }
    fs::create_directory(path, ec);
    return fs::is_directory(path, ec);
}

fs::path temporaryFileBeside(const fs::path& file) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char name[64];
#if __has_include(<unistd.h>)
    const long long pid = currentProcessId();
#else
    const long long pid = 0;
#endif
    std::snprintf(name, sizeof name, "%s%lld-%016llx%s", kTemporaryPrefix.data(), pid,
                  static_cast<unsigned long long>(random()), kTemporarySuffix.data());
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(name) : folder / name;
}

int removeStaleTemporaryFiles(const fs::path& folder) {
    int count = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool stale = isTemporaryName(name) && !isWriterAlive(name);
        std::error_code removeError;
        if (stale && it->is_regular_file(removeError) && fs::remove(it->path(), removeError)) {
            ++count;
        }
    }
    return count;
}

}  // namespace tomewick

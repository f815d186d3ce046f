#include "tasks/zip_writer.h"

#include <zip.h>

#include <cstdio>
#include <system_error>

#include "engine/file_utils.h"

namespace tomewick {

namespace fs = std::filesystem;

namespace {

std::string libzipError(zip_t* za) {
    return za ? zip_strerror(za) : "zip";
}

}  // namespace

Status writeZipArchive(const fs::path& target, const std::vector<ZipMember>& members) {
    for (const auto& m : members) {
        std::error_code ec;
        if (!m.file.empty() && !fs::is_regular_file(m.file, ec)) {
            return Status::failure("missing file: " + m.file.string());
        }
    }
    // A short name: the target's own may already take all the bytes a file name may have. libzip writes
    // its own temporary beside it; both are cleared after an interrupted write.
    const fs::path tmp = temporaryFileBeside(target);
    int err = 0;
    zip_t* za = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return Status::failure("cannot create " + target.string() + ": " + why);
    }
    for (const auto& m : members) {
        zip_source_t* src = m.file.empty() ? zip_source_buffer(za, m.data.data(), m.data.size(), 0)
                                           : zip_source_file(za, m.file.c_str(), 0, -1);
        if (!src) {
            std::string why = libzipError(za);
            zip_discard(za);
            return Status::failure(why);
        }
        zip_int64_t index = zip_file_add(za, m.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(src);
            std::string why = libzipError(za);
            zip_discard(za);
            return Status::failure(why);
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index),
                                 m.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(za) != 0) {
        std::string why = libzipError(za);
        zip_discard(za);
        std::error_code ec;
        fs::remove(tmp, ec);
        return Status::failure("cannot write " + target.string() + ": " + why);
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return Status::failure("cannot rename into " + target.string());
    }
    return success();
}

Result<std::vector<ZipEntry>> readZipArchive(const fs::path& archive) {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    if (!za) {
        return Result<std::vector<ZipEntry>>::failure("cannot open " + archive.string());
    }
    std::vector<ZipEntry> entries;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
            continue;
        }
        ZipEntry entry;
        entry.name = st.name ? st.name : "";
        entry.stored = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE;
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            zip_close(za);
            return Result<std::vector<ZipEntry>>::failure("cannot read member " + entry.name);
        }
        entry.data.resize(static_cast<std::size_t>(st.size));
        zip_int64_t got = entry.data.empty() ? 0 : zip_fread(f, entry.data.data(), st.size);
        zip_fclose(f);
        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
            zip_close(za);
            return Result<std::vector<ZipEntry>>::failure("short member " + entry.name);
        }
        entries.push_back(std::move(entry));
    }
    zip_close(za);
    return entries;
}

}  // namespace tomewick

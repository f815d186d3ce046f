#include "tasks/final_output.h"

#include <system_error>
#include <unordered_set>

#include "engine/book_images.h"
#include "engine/chapter_capture.h"
#include "engine/chapter_images.h"
#include "engine/constants.h"
#include "engine/encoding.h"
#include "engine/file_utils.h"
#include "engine/log.h"
#include "storage/book_info_store.h"
#include "storage/settings.h"
#include "storage/task_store.h"
#include "tasks/book_front.h"
#include "tasks/epub_writer.h"
#include "tasks/zip_writer.h"

namespace tomewick {

namespace fs = std::filesystem;

namespace {

// True when `file` lies directly in `folder` (paths from the database are not trusted to stay inside).
bool directlyIn(const fs::path& folder, const fs::path& file) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(folder, ec);
    if (ec) {
        return false;
    }
    const fs::path b = fs::weakly_canonical(file.parent_path(), ec);
    return !ec && a == b;
}

// A link is not followed: what it points at may lie anywhere.
bool removeRegularFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file, ec))) {
        return false;
    }
    return fs::remove(file, ec) && !ec;
}

void removeFiles(const std::vector<fs::path>& files) {
    for (const auto& f : files) {
        std::error_code ec;
        fs::remove(f, ec);
    }
}

// Text in the output encoding; UTF-16 files carry their byte order mark.
Result<std::string> encodeOutputText(const std::string& text, const std::string& code) {
    if (upperAscii(code) == "UTF-16") {
        auto encoded = encodeText(text, "UTF-16LE");
        if (!encoded) {
            return encoded;
        }
        return "\xFF\xFE" + *encoded;
    }
    return encodeText(text, code);
}

// Converted text may hold characters the task's encoding lacks (simplified text in BIG5): then it is
// written in UTF-8 rather than not at all.
Result<std::string> encodeConvertedText(const std::string& text, const std::string& code,
                                        TextConversion conversion) {
    auto encoded = encodeOutputText(text, code);
    if (encoded || conversion == TextConversion::None) {
        return encoded;
    }
    logLine("converted text written in UTF-8: " + encoded.error());
    return text;
}

}  // namespace

bool saveModelDeletesChapters(int model) {
    return model == SAVE_MERGE_DELETE || model == SAVE_ZIP_DELETE || model == SAVE_MERGE_ZIP ||
           model == SAVE_EPUB_DELETE;
}

fs::path outputFilePath(const fs::path& folder, const std::string& name, const std::string& extension,
                        const std::vector<fs::path>& chapterFiles) {
    const std::string suffix = "." + extension;
    std::unordered_set<std::string> taken;
    for (const auto& f : chapterFiles) {
        taken.insert(f.filename().string());
    }
    const std::string legal = legalFileName(name);
    for (std::size_t n = 0;; ++n) {
        const std::string mark = n == 0 ? "" : n == 1 ? "（全书）" : "（全书" + std::to_string(n) + "）";
        std::string file = shortenFileName(legal, INT_MAX_FILE_NAME_BYTES - suffix.size() - mark.size());
        file += mark;
        file += suffix;
        if (!taken.contains(file)) {
            return folder / file;
        }
    }
}

fs::path expectedOutputPath(const fs::path& save, const std::string& name, int model,
                            const std::vector<fs::path>& chapterFiles) {
    static const char* const ext[] = {"", "txt", "txt", "zip", "zip", "zip", "epub", "epub"};
    if (model <= 0 || model > 7) {
        return {};
    }
    return outputFilePath(save, name, ext[model], chapterFiles);
}

Status mergeTextFromPath(const std::vector<fs::path>& files, const fs::path& filename,
                         const std::string& code, bool deleteFiles, TextConversion conversion,
                         const std::string& head) {
    std::string text = head;
    for (const auto& f : files) {
        auto content = getTextfileContent(f, code);
        if (!content) {
            return Status::failure("cannot read " + f.string() + ": " + content.error());
        }
        text += '\n';
        text += *content;
    }
    if (conversion != TextConversion::None) {
        auto converted = convertChinese(text, conversion);
        if (!converted) {
            return Status::failure(converted.error());
        }
        text = std::move(*converted);
    }
    // CR LF everywhere; the fallback reading may have kept CR LF or lone CR from the file.
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            crlf += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '\n') {
            crlf += "\r\n";
        } else {
            crlf += c;
        }
    }
    auto bytes = encodeConvertedText(crlf, code, conversion);
    if (!bytes) {
        return Status::failure(bytes.error());
    }
    if (auto written = writeFileAtomically(filename, *bytes); !written) {
        return written;
    }
    if (deleteFiles) {
        removeFiles(files);
    }
    return success();
}

Status compressInZip(const std::vector<fs::path>& files, const fs::path& filename, bool deleteFiles,
                     TextConversion conversion, const std::string& code,
                     const std::vector<fs::path>& extras) {
    std::vector<ZipMember> members;
    members.reserve(files.size());
    for (const auto& f : files) {
        const std::string folderName = f.parent_path().filename().string();
        ZipMember m;
        std::string fileName = f.filename().string();
        if (conversion == TextConversion::None) {
            m.file = f;
        } else {
            // The chapter files stay as downloaded; the archive holds them converted.
            auto content = getTextfileContent(f, code);
            if (!content) {
                return Status::failure("cannot read " + f.string() + ": " + content.error());
            }
            auto converted = convertChinese(*content, conversion);
            auto name = convertChinese(fileName, conversion);
            if (!converted || !name) {
                return Status::failure(converted ? name.error() : converted.error());
            }
            auto bytes = encodeConvertedText(*converted, code, conversion);
            if (!bytes) {
                return Status::failure(bytes.error());
            }
            m.data = std::move(*bytes);
            fileName = std::move(*name);
        }
        m.name = folderName;
        if (!m.name.empty()) {
            m.name += '/';
        }
        m.name += fileName;
        members.push_back(std::move(m));
    }
    // Beside the text as they lie beside it in the save folder (the illustrations in images/).
    const fs::path base = files.front().parent_path();
    for (const auto& f : extras) {
        fs::path inside = f.lexically_relative(base);
        if (inside.empty() || *inside.begin() == "..") {
            inside = f.filename();
        }
        const std::string folderName = base.filename().string();
        ZipMember m;
        m.file = f;
        m.name = folderName.empty() ? inside.generic_string() : folderName + "/" + inside.generic_string();
        members.push_back(std::move(m));
    }
    if (auto written = writeZipArchive(filename, members); !written) {
        return written;
    }
    if (deleteFiles) {
        removeFiles(files);
    }
    return success();
}

Result<OutputResult> OutputFinalFile(int model, const std::vector<fs::path>& files, const std::string& name,
                                     const std::string& code, const OutputOptions& options) {
    using R = Result<OutputResult>;
    if (model < 0 || model >= static_cast<int>(STRS_SAVE_MODEL.size())) {
        return R::failure("unknown output form");
    }
    if (files.empty()) {
        return R::failure("no chapter files");
    }
    const fs::path folder = options.folder.empty() ? files.front().parent_path() : options.folder;
    OutputResult out;
    out.message = std::string(STRS_SAVE_MODEL_MESSAGE[static_cast<std::size_t>(model)]);
    const bool del = saveModelDeletesChapters(model) && !options.keepChapterFiles;
    const std::string head = bookInfoLines(name, options.info);
    std::vector<fs::path> extras;
    if (!options.cover.empty()) {
        extras.push_back(options.cover);
    }
    if (model == SAVE_ZIP_KEEP || model == SAVE_ZIP_DELETE || model == SAVE_MERGE_ZIP) {
        for (fs::path& image : illustrationFiles(files.front().parent_path(), files, code)) {
            extras.push_back(std::move(image));
        }
    }
    switch (model) {
        case SAVE_CHAPTER_FILES:
            out.path = folder / "";
            return out;
        case SAVE_MERGE_DELETE:
        case SAVE_MERGE_KEEP: {
            out.path = outputFilePath(folder, name, "txt", files);
            if (auto s = mergeTextFromPath(files, out.path, code, del, options.conversion, head); !s) {
                return R::failure(s.error());
            }
            return out;
        }
        case SAVE_ZIP_KEEP:
        case SAVE_ZIP_DELETE: {
            out.path = outputFilePath(folder, name, "zip", files);
            if (auto s = compressInZip(files, out.path, del, options.conversion, code, extras); !s) {
                return R::failure(s.error());
            }
            return out;
        }
        case SAVE_MERGE_ZIP: {
            const fs::path text = outputFilePath(folder, name, "txt", files);
            out.path = outputFilePath(folder, name, "zip", files);
            if (auto s = mergeTextFromPath(files, text, code, false, options.conversion, head); !s) {
                return R::failure(s.error());
            }
            auto s = compressInZip({text}, out.path, false, TextConversion::None, {}, extras);
            std::error_code ec;
            fs::remove(text, ec);
            if (!s) {
                return R::failure(s.error());
            }
            if (del) {
                removeFiles(files);
            }
            return out;
        }
        default: {
            out.path = outputFilePath(folder, name, "epub", files);
            ePublication book(name, out.path, "w", code, files, options.templateDir, options.bookKey);
            book.setConversion(options.conversion);
            book.setVersion(options.epubVersion);
            book.setBookInfo(options.info);
            book.setCover(options.cover);
            if (auto s = book.cradte_ePubBook({}, del); !s) {
                return R::failure(s.error());
            }
            return out;
        }
    }
}

int deleteChapterFile(const ProgramFolder& folder, std::int64_t task_id, int dir) {
    auto task = loadTask(folder, task_id);
    if (!task || task->save.empty()) {
        return 0;
    }
    const fs::path save = fs::u8path(task->save);
    int count = 0;
    if (auto chapters = loadChapters(folder, task_id)) {
        for (const auto& c : *chapters) {
            // Stored names are single file names; anything else would reach outside the folder.
            const fs::path name = fs::u8path(c.filename);
            if (c.filename.empty() || name != name.filename() || name == "." || name == "..") {
                continue;
            }
            if (removeRegularFile(save / name)) {
                ++count;
            }
        }
    }
    if (!task->filename.empty()) {
        const fs::path output = fs::u8path(task->filename);
        if (output.has_filename() && directlyIn(save, output)) {
            if (removeRegularFile(output)) {
                ++count;
            }
        } else if (output.has_filename()) {
            logLine("deleteChapterFile: output outside the save folder left alone: " + task->filename);
        }
    }
    removeStaleTemporaryFiles(save);
    if (dir == 1 && isEmptyDir(save)) {
        std::error_code ec;
        fs::remove(save, ec);
    }
    return count;
}

OutputOptions taskOutputOptions(const ProgramFolder& folder, std::int64_t task_id,
                                std::optional<TextConversion> conversion) {
    OutputOptions options;
    options.templateDir = folder.templateDir();
    options.bookKey = folder.data.string() + "#" + std::to_string(task_id);
    const Settings settings = loadSettings(folder);
    options.conversion = conversion ? *conversion : textConversionFromInt(settings.TextConvert);
    options.epubVersion = settings.EpubVersion;
    if (auto book = loadBookInfo(folder, task_id)) {
        options.info = book->info;
    }
    if (auto task = loadTask(folder, task_id); task && !task->save.empty()) {
        options.cover = findCoverFile(fs::path(task->save)).value_or(fs::path());
    }
    return options;
}

Result<OutputResult> outputTaskFile(const ProgramFolder& folder, std::int64_t task_id,
                                    std::optional<TextConversion> conversion) {
    using R = Result<OutputResult>;
    auto task = loadTask(folder, task_id);
    if (!task) {
        return R::failure(task.error());
    }
    auto chapters = loadChapters(folder, task_id);
    if (!chapters) {
        return R::failure(chapters.error());
    }
    std::vector<fs::path> files;
    files.reserve(chapters->size());
    // Names as the task window computes them from each row's position and title.
    const auto n = static_cast<std::int64_t>(chapters->size());
    for (std::int64_t i = 0; i < n; ++i) {
        files.push_back(fs::path(task->save) / getChapterFilename(i + 1, n, (*chapters)[i].name));
    }
    // Killed after a deleting form removed some chapter files: the output already holds them.
    std::error_code ec;
    bool missing = false;
    if (saveModelDeletesChapters(task->saveModel)) {
        for (const auto& f : files) {
            missing = missing || !fs::is_regular_file(f, ec);
        }
    }
    if (missing) {
        const fs::path done = expectedOutputPath(task->save, task->name, task->saveModel, files);
        if (!done.empty() && fs::is_regular_file(done, ec)) {
            removeFiles(files);
            if (auto s = updateTaskFilename(folder, task_id, done.string()); !s) {
                return R::failure(s.error());
            }
            return OutputResult{
                std::string(STRS_SAVE_MODEL_MESSAGE[static_cast<std::size_t>(task->saveModel)]), done};
        }
    }
    // The book is made without the picture; the message says why, as the log is not read.
    std::string coverNote;
    if (auto book = loadBookInfo(folder, task_id); book && !book->info.cover.empty()) {
        const Settings settings = loadSettings(folder);
        auto cover =
            fetchCoverFile(book->info.cover, fs::path(task->save), settings.Timeout, settings.TryTime);
        if (!cover) {
            logLine("cover " + book->info.cover + ": " + cover.error());
            coverNote = "（封面未能获取（" + cover.error() + "），下次生成时再试）";
        }
    }
    // Illustrations that did not come with their chapters are tried again; the book never waits for them.
    std::vector<MissingImage> missingImages;
    if (const Settings settings = loadSettings(folder); settings.Illustrations != 0) {
        missingImages = retryMissingImages(fs::path(task->save), settings.Timeout, settings.TryTime);
    }
    const OutputOptions options = taskOutputOptions(folder, task_id, conversion);
    auto out = OutputFinalFile(task->saveModel, files, task->name, task->code, options);
    if (!out) {
        return out;
    }
    for (const MissingImage& image : missingImages) {
        out->missingImages.push_back(image.file + "（" + image.url + "）");
    }
    if (!missingImages.empty()) {
        out->message += "（@1" + std::to_string(missingImages.size()) + "@1张插图未能获取，已列在 images/" +
                        std::string(STR_MISSING_IMAGES_FILE) + "，下次生成时再试）";
    }
    out->message += coverNote;
    if (auto s = updateTaskFilename(folder, task_id, out->path.string()); !s) {
        return R::failure(s.error());
    }
    return out;
}

}  // namespace tomewick

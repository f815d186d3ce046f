#include "tasks/epub_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <system_error>
#include <utility>

#include "engine/book_images.h"
#include "engine/chapter_images.h"
#include "engine/constants.h"
#include "engine/encoding.h"
#include "engine/file_utils.h"
#include "engine/numerals.h"
#include "engine/utf8.h"
#include "engine/xml_text.h"
#include "tasks/epub_cover.h"
#include "tasks/zip_writer.h"

namespace tomewick {

namespace fs = std::filesystem;

namespace {

// Used when the chapter template is missing, so the book still holds its chapters.
constexpr std::string_view kBuiltinTemplate =
    "<?xml version=\"1.0\" encoding=\"[!code]\"?>\n"
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
    "<head>\n<title>[!chapter]</title>\n"
    "<link rel=\"stylesheet\" type=\"text/css\" href=\"../styles/stylesheet.css\" />\n</head>\n"
    "<body>\n<h2>[!chapter]</h2>\n[!content]\n</body>\n</html>\n";

constexpr std::string_view kBookCode = "UTF-8";

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) {
        return;
    }
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

// Takes out <link ...stylesheet.css...> so a book without a stylesheet refers to nothing missing.
void dropStylesheetLinks(std::string& html) {
    std::size_t pos = 0;
    while ((pos = html.find("<link", pos)) != std::string::npos) {
        const std::size_t end = html.find('>', pos);
        if (end == std::string::npos) {
            break;
        }
        if (html.substr(pos, end - pos).find("stylesheet.css") != std::string::npos) {
            std::size_t stop = end + 1;
            if (stop < html.size() && html[stop] == '\n') {
                ++stop;
            }
            html.erase(pos, stop - pos);
        } else {
            pos = end + 1;
        }
    }
}

// The text between `open` and the next `close` after it, both included; npos-based bounds.
std::pair<std::size_t, std::size_t> tagSpan(const std::string& html, std::string_view open,
                                            std::size_t from = 0) {
    const std::size_t start = html.find(open, from);
    if (start == std::string::npos) {
        return {std::string::npos, std::string::npos};
    }
    const std::size_t end = html.find('>', start);
    return {start, end == std::string::npos ? std::string::npos : end + 1};
}

// EPUB 3 wants every title, heading and contents link to hold text: a name of blanks or of characters
// XML forbids gets a stand-in.
std::string titleText(std::string escaped, std::string_view standIn) {
    for (char c : escaped) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return escaped;
        }
    }
    return std::string(standIn);
}

constexpr std::string_view kUntitledBook = "未命名";
constexpr std::string_view kUntitledChapter = "无题";

std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return out;
}

std::uint64_t fnv1a(std::string_view text, std::uint64_t seed) {
    std::uint64_t h = seed;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

}  // namespace

ePublication::ePublication(std::string name, fs::path filename, std::string model, std::string code,
                           std::vector<fs::path> files, fs::path templateDir, const std::string& bookKey)
    : m_name(std::move(name)),
      m_filename(std::move(filename)),
      m_model(std::move(model)),
      m_code(std::move(code)),
      m_files(std::move(files)),
      m_templateDir(std::move(templateDir)) {
    m_identifier = bookIdentifier(bookKey.empty() ? m_filename.string() : bookKey);
    const fs::path chapter = m_templateDir / fs::path(std::string(STR_HTML_TEMPLATE_PATH)).filename();
    const fs::path css = m_templateDir / fs::path(std::string(STR_CSS_TEMPLATE_PATH)).filename();
    std::error_code ec;
    if (fs::is_regular_file(chapter, ec)) {
        if (auto text = getTextfileContent(chapter)) {
            m_template = *text;
        }
    }
    if (m_template.empty()) {
        m_template = std::string(kBuiltinTemplate);
    }
    if (fs::is_regular_file(css, ec)) {
        if (auto text = getTextfileContent(css)) {
            m_stylesheet = *text;
            m_hasStylesheet = true;
        }
    }
    if (!m_hasStylesheet) {
        dropStylesheetLinks(m_template);
    }
}

std::string ePublication::bookIdentifier(const std::string& key) {
    const std::uint64_t hi = fnv1a(key, 14695981039346656037ULL);
    const std::uint64_t lo = fnv1a(key, hi ^ 0x9E3779B97F4A7C15ULL);
    unsigned char b[16];
    for (int i = 0; i < 8; ++i) {
        b[i] = static_cast<unsigned char>(hi >> (56 - 8 * i));
        b[8 + i] = static_cast<unsigned char>(lo >> (56 - 8 * i));
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x80);  // version 8: name-derived, not random
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char out[37];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return std::string("urn:uuid:") + out;
}

std::string ePublication::getTitle(const fs::path& filename) {
    std::string base = filename.filename().string();
    const std::size_t blank = base.find(' ');
    std::string title = blank == std::string::npos ? base : base.substr(blank + 1);
    if (title.size() >= 4 && title.compare(title.size() - 4, 4, ".txt") == 0) {
        title.resize(title.size() - 4);
    }
    return title;
}

std::string ePublication::shown(std::string_view text) const {
    auto converted = convertChinese(text, m_conversion);
    return converted ? std::move(*converted) : std::string(text);
}

std::string ePublication::chapterHref(std::size_t position) const {
    // EPUB 3 readers and checkers expect XHTML documents to be named so.
    return "text/" + chapterId(position) + (m_version == 3 ? ".xhtml" : ".html");
}

std::string ePublication::chapterId(std::size_t position) const {
    return getTextIndex(static_cast<std::int64_t>(position), static_cast<std::int64_t>(m_files.size()));
}

std::string ePublication::create_container() const {
    return std::string("<?xml version=\"1.0\" encoding=\"") + std::string(kBookCode) +
           "\" standalone=\"no\"?>\n"
           "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" version=\"1.0\">\n"
           "  <rootfiles>\n"
           "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
           "  </rootfiles>\n"
           "</container>\n";
}

// XML ids must not begin with a digit, so manifest and navigation ids carry a letter before the number.
std::string ePublication::create_content() const {
    const bool epub3 = m_version == 3;
    std::string opf;
    opf.reserve(512 + m_files.size() * 160);
    opf += "<?xml version=\"1.0\" encoding=\"" + std::string(kBookCode) + "\" standalone=\"no\"?>\n";
    if (epub3) {
        opf +=
            "<package xmlns=\"http://www.idpf.org/2007/opf\" unique-identifier=\"BookId\" version=\"3.0\" "
            "xml:lang=\"" +
            m_language + "\">\n";
        opf += "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
        opf += "    <dc:identifier id=\"BookId\">" + m_identifier + "</dc:identifier>\n";
    } else {
        opf +=
            "<package xmlns=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
            "xmlns:opf=\"http://www.idpf.org/2007/opf\" unique-identifier=\"BookId\" version=\"2.0\">\n";
        opf += "  <metadata>\n";
    }
    opf += "    <dc:title>" + titleText(xmlEscape(shown(m_name)), kUntitledBook) + "</dc:title>\n";
    opf += "    <dc:creator>" +
           (m_info.author.empty() ? std::string("Tomewick") : xmlEscape(shown(m_info.author))) +
           "</dc:creator>\n";
    if (!m_info.description.empty()) {
        opf += "    <dc:description>" + xmlEscape(shown(m_info.description)) + "</dc:description>\n";
    }
    if (!m_info.category.empty()) {
        opf += "    <dc:subject>" + xmlEscape(shown(m_info.category)) + "</dc:subject>\n";
    }
    opf += "    <dc:language>" + m_language + "</dc:language>\n";
    if (epub3) {
        opf += "    <meta property=\"dcterms:modified\">" + (m_modified.empty() ? utcNow() : m_modified) +
               "</meta>\n";
    } else {
        opf += "    <dc:identifier opf:scheme=\"UUID\" id=\"BookId\">" + m_identifier + "</dc:identifier>\n";
        if (!m_coverHref.empty()) {
            opf += "    <meta name=\"cover\" content=\"" + std::string(STR_COVER_IMAGE_ID) + "\"/>\n";
        }
    }
    opf += "  </metadata>\n  <manifest>\n";
    if (epub3) {
        opf +=
            "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
            "properties=\"nav\"/>\n";
    }
    opf += "    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n";
    opf += "    <item id=\"" + std::string(STR_COVER_PAGE_ID) + "\" href=\"" +
           std::string(STR_COVER_PAGE_HREF) + "\" media-type=\"application/xhtml+xml\"/>\n";
    if (!m_coverHref.empty()) {
        opf += "    <item id=\"" + std::string(STR_COVER_IMAGE_ID) + "\" href=\"" + m_coverHref +
               "\" media-type=\"" + m_coverType + "\"" + (epub3 ? " properties=\"cover-image\"" : "") +
               "/>\n";
    }
    if (m_hasStylesheet) {
        opf += "    <item id=\"css\" href=\"styles/stylesheet.css\" media-type=\"text/css\"/>\n";
    }
    for (std::size_t i = 1; i <= m_files.size(); ++i) {
        const std::string id = chapterId(i);
        opf += "    <item id=\"c" + id + "\" href=\"" + chapterHref(i) +
               "\" media-type=\"application/xhtml+xml\"/>\n";
    }
    for (std::size_t i = 0; i < m_illustrations.size(); ++i) {
        opf += "    <item id=\"img" + std::to_string(i + 1) + "\" href=\"" +
               xmlEscape(m_illustrations[i].href) + "\" media-type=\"" + m_illustrations[i].mediaType +
               "\"/>\n";
    }
    opf += "  </manifest>\n  <spine toc=\"ncx\">\n";
    opf += "    <itemref idref=\"" + std::string(STR_COVER_PAGE_ID) + "\"/>\n";  // the cover opens the book
    if (epub3) {
        opf += "    <itemref idref=\"nav\"/>\n";  // the contents page opens the book
    }
    for (std::size_t i = 1; i <= m_files.size(); ++i) {
        opf += "    <itemref idref=\"c" + chapterId(i) + "\"/>\n";
    }
    opf += "  </spine>\n";
    if (!epub3) {
        opf += "  <guide>\n    <reference type=\"cover\" title=\"封面\" href=\"" +
               std::string(STR_COVER_PAGE_HREF) + "\"/>\n  </guide>\n";
    }
    opf += "</package>\n";
    return opf;
}

std::string ePublication::create_nav() const {
    const std::string title = titleText(xmlEscape(shown(m_name)), kUntitledBook);
    std::string nav;
    nav.reserve(512 + m_files.size() * 120);
    nav += "<?xml version=\"1.0\" encoding=\"" + std::string(kBookCode) + "\"?>\n<!DOCTYPE html>\n";
    nav +=
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
        "xml:lang=\"" +
        m_language + "\" lang=\"" + m_language + "\">\n<head>\n<meta charset=\"UTF-8\"/>\n<title>" + title +
        "</title>\n";
    if (m_hasStylesheet) {
        nav += "<link rel=\"stylesheet\" type=\"text/css\" href=\"styles/stylesheet.css\"/>\n";
    }
    nav += "</head>\n<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>" + title + "</h1>\n<ol>\n";
    for (std::size_t i = 1; i <= m_files.size(); ++i) {
        nav += "<li><a href=\"" + chapterHref(i) + "\">" +
               titleText(xmlEscape(shown(getTitle(m_files[i - 1]))), kUntitledChapter) + "</a></li>\n";
    }
    if (m_files.empty()) {
        nav += "<li><a href=\"nav.xhtml\">" + title + "</a></li>\n";  // a list may not be empty
    }
    nav += "</ol>\n</nav>\n</body>\n</html>\n";
    return nav;
}

std::string ePublication::decideLanguage() const {
    if (m_conversion != TextConversion::None) {
        return std::string(conversionLanguage(m_conversion));
    }
    // The first chapters tell the script; a few kilobytes are plenty.
    constexpr std::size_t kSampleBytes = std::size_t{16} * 1024;
    std::string sample = m_name;
    for (std::size_t i = 0; i < m_files.size() && i < 3 && sample.size() < kSampleBytes; ++i) {
        if (auto text = getTextfileContent(m_files[i], isKnownEncoding(m_code) ? m_code : std::string())) {
            std::size_t cut = std::min(text->size(), kSampleBytes);
            while (cut < text->size() && (static_cast<unsigned char>((*text)[cut]) & 0xC0) == 0x80) {
                ++cut;  // never split a character
            }
            sample.append(*text, 0, cut);
        }
    }
    return std::string(textLanguage(sample));
}

void ePublication::prepareTemplate() {
    std::string html = m_template;
    // The chapter title at the top of the page, whatever the template holds.
    const std::string titleMarker(STRS_SIGN_REPLACE_TEXT[1]);
    const auto [bodyStart, bodyEnd] = tagSpan(html, "<body");
    if (bodyEnd != std::string::npos && html.find(titleMarker, bodyEnd) == std::string::npos) {
        html.insert(bodyEnd, "\n<h2>" + titleMarker + "</h2>");
    }
    if (m_version == 3) {
        // An EPUB 3 chapter is an HTML5 document: its doctype, no http-equiv content type.
        const auto [docStart, docEnd] = tagSpan(html, "<!DOCTYPE");
        if (docEnd != std::string::npos) {
            html.replace(docStart, docEnd - docStart, "<!DOCTYPE html>");
        }
        for (auto span = tagSpan(html, "<meta http-equiv"); span.second != std::string::npos;
             span = tagSpan(html, "<meta http-equiv", span.first)) {
            std::size_t stop = span.second;
            if (stop < html.size() && html[stop] == '\n') {
                ++stop;
            }
            html.erase(span.first, stop - span.first);
        }
    }
    replaceAll(html, "xml:lang=\"zh-CN\"", "xml:lang=\"" + m_language + "\"");
    m_preparedTemplate = std::move(html);
}

std::string ePublication::create_toc() const {
    std::string ncx;
    ncx.reserve(512 + m_files.size() * 200);
    ncx += "<?xml version=\"1.0\" encoding=\"" + std::string(kBookCode) + "\"?>\n";
    if (m_version == 2) {
        // An EPUB 3 book may not name the DTD; its readers need none.
        ncx +=
            "<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\" "
            "\"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\n";
    }
    ncx += "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n  <head>\n";
    ncx += "    <meta name=\"dtb:uid\" content=\"" + m_identifier + "\"/>\n";
    ncx += "    <meta name=\"dtb:depth\" content=\"1\"/>\n";
    ncx += "    <meta name=\"dtb:totalPageCount\" content=\"0\"/>\n";
    ncx += "    <meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n  </head>\n";
    ncx += "  <docTitle>\n    <text>" + xmlEscape(shown(m_name)) + "</text>\n  </docTitle>\n  <navMap>\n";
    for (std::size_t i = 1; i <= m_files.size(); ++i) {
        const std::string id = chapterId(i);
        ncx += "    <navPoint id=\"c" + id + "\" playOrder=\"" + std::to_string(i) + "\">\n";
        ncx += "      <navLabel>\n        <text>" + xmlEscape(shown(getTitle(m_files[i - 1]))) +
               "</text>\n      </navLabel>\n";
        ncx += "      <content src=\"" + chapterHref(i) + "\"/>\n    </navPoint>\n";
    }
    ncx += "  </navMap>\n</ncx>\n";
    return ncx;
}

std::optional<std::string> ePublication::illustrationHtml(const fs::path& chapter,
                                                          std::string_view line) const {
    auto name = illustrationFile(line);
    if (!name || fs::path(*name).filename().string() != *name) {
        return std::nullopt;
    }
    const std::string href = "images/" + *name;
    auto known = std::ranges::find(m_illustrations, href, &Illustration::href);
    if (known == m_illustrations.end()) {
        const fs::path image = chapter.parent_path() / STR_IMAGES_FOLDER / fs::u8path(*name);
        auto bytes = readImageBytes(image, INT_MAX_IMAGE_BYTES);
        if (!bytes) {
            return std::nullopt;  // not fetched: the line stays as text
        }
        m_illustrations.push_back({href, imageMediaType(*bytes), image});
    }
    return "<p class=\"illustration\"><img src=\"../" + xmlEscape(href) + "\" alt=\"插图\"/></p>";
}

Result<std::string> ePublication::convertHtmlTemplate(const fs::path& file, const std::string& index) const {
    (void)index;
    // The chapter files were written in the task's encoding; detection guesses poorly on short texts.
    auto text = getTextfileContent(file, isKnownEncoding(m_code) ? m_code : std::string());
    if (!text) {
        return Result<std::string>::failure(text.error());
    }
    if (m_conversion != TextConversion::None) {
        auto converted = convertChinese(*text, m_conversion);
        if (!converted) {
            return Result<std::string>::failure(converted.error());
        }
        *text = std::move(*converted);
    }
    std::string content;
    content.reserve(text->size() + text->size() / 4);
    std::string_view rest = *text;
    // Every line boundary splits; a final line end does not open another paragraph.
    while (true) {
        const std::size_t nl = rest.find_first_of("\r\n");
        std::string_view line = rest.substr(0, nl);
        if (!content.empty()) {
            content += '\n';
        }
        content += illustrationHtml(file, line).value_or("<p>" + xmlEscape(line) + "</p>");
        if (nl == std::string_view::npos) {
            break;
        }
        std::size_t skip = (rest[nl] == '\r' && nl + 1 < rest.size() && rest[nl + 1] == '\n') ? 2 : 1;
        rest.remove_prefix(nl + skip);
        if (rest.empty()) {
            break;
        }
    }
    std::string html = m_preparedTemplate.empty() ? m_template : m_preparedTemplate;
    replaceAll(html, STRS_SIGN_REPLACE_TEXT[0], kBookCode);
    replaceAll(html, STRS_SIGN_REPLACE_TEXT[1],
               titleText(xmlEscape(shown(getTitle(file))), kUntitledChapter));
    replaceAll(html, STRS_SIGN_REPLACE_TEXT[2], content);
    return html;
}

Status ePublication::cradte_ePubBook(const std::vector<fs::path>& files, bool deleteFiles) {
    if (!files.empty()) {
        m_files = files;
    }
    if (auto usable = convertChinese("书", m_conversion); !usable) {
        return Status::failure(usable.error());
    }
    m_language = decideLanguage();
    prepareTemplate();
    std::string coverBytes;
    m_coverType.clear();
    m_coverHref.clear();
    if (!m_cover.empty()) {
        // A cover that cannot be read leaves the text cover: the book still opens.
        if (auto bytes = readImageBytes(m_cover, INT_MAX_COVER_BYTES)) {
            m_coverType = imageMediaType(*bytes);
            m_coverHref = "images/cover." + imageExtension(m_coverType);
            coverBytes = std::move(*bytes);
        }
    }
    std::vector<ZipMember> members;
    members.reserve(m_files.size() + 6);
    // The mimetype entry comes first and stored, so a reader can tell the format from the first bytes;
    // everything else is deflated.
    // The chapter documents first: they tell which illustrations the package lists.
    m_illustrations.clear();
    std::vector<ZipMember> chapters;
    chapters.reserve(m_files.size());
    for (std::size_t i = 1; i <= m_files.size(); ++i) {
        const std::string id = chapterId(i);
        auto html = convertHtmlTemplate(m_files[i - 1], id);
        if (!html) {
            return Status::failure("cannot read " + m_files[i - 1].string() + ": " + html.error());
        }
        chapters.push_back({"OEBPS/" + chapterHref(i), std::move(*html), {}, false});
    }
    members.push_back({"mimetype", "application/epub+zip", {}, true});
    members.push_back({"META-INF/container.xml", create_container(), {}, false});
    members.push_back({"OEBPS/content.opf", create_content(), {}, false});
    members.push_back({"OEBPS/toc.ncx", create_toc(), {}, false});
    if (m_hasStylesheet) {
        members.push_back({"OEBPS/styles/stylesheet.css", m_stylesheet, {}, false});
    }
    std::move(chapters.begin(), chapters.end(), std::back_inserter(members));
    for (const Illustration& image : m_illustrations) {
        members.push_back({"OEBPS/" + image.href, {}, image.file, false});
    }
    CoverPage cover{m_version,
                    m_language,
                    titleText(xmlEscape(shown(m_name)), kUntitledBook),
                    xmlEscape(shown(m_info.author)),
                    m_coverHref,
                    m_hasStylesheet};
    members.push_back({"OEBPS/" + std::string(STR_COVER_PAGE_HREF), coverPageDocument(cover), {}, false});
    if (!m_coverHref.empty()) {
        members.push_back({"OEBPS/" + m_coverHref, std::move(coverBytes), {}, false});
    }
    if (m_version == 3) {
        members.push_back(
            {"OEBPS/nav.xhtml", create_nav(), {}, false});  // after the entries readers expect first
    }
    if (auto written = writeZipArchive(m_filename, members); !written) {
        return written;
    }
    if (deleteFiles) {
        for (const auto& f : m_files) {
            std::error_code ec;
            fs::remove(f, ec);
        }
    }
    return success();
}

}  // namespace tomewick

#pragma once

// An EPUB book from a task's chapter files and the chapter template: EPUB 3 (a navigation document
// that is also the book's contents page, the NCX kept for older readers), or the EPUB 2 book older
// readers need.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/book_info.h"
#include "engine/chinese_convert.h"
#include "engine/result.h"

namespace tomewick {

class ePublication {
public:
    // `model` "w": a new book replacing any file of that name. The book is always written in UTF-8;
    // `code` is the encoding the chapter files were written in (they are read in it).
    ePublication(std::string name, std::filesystem::path filename, std::string model, std::string code,
                 std::vector<std::filesystem::path> files, std::filesystem::path templateDir,
                 const std::string& bookKey = "");

    // Book name, chapter titles and text converted as they are written; the language follows.
    void setConversion(TextConversion conversion) { m_conversion = conversion; }
    // 3 (the default) or 2.
    void setVersion(int version) { m_version = version == 2 ? 2 : 3; }
    // dcterms:modified of an EPUB 3 book, "YYYY-MM-DDThh:mm:ssZ"; the time of writing when not set.
    void setModified(std::string modified) { m_modified = std::move(modified); }

    // dc:creator (the program when there is no author), dc:description and dc:subject.
    void setBookInfo(BookInfo info) { m_info = std::move(info); }
    // The cover image (JPEG, PNG, GIF or WebP); without one the cover page names the book and author.
    void setCover(std::filesystem::path image) { m_cover = std::move(image); }

    // Writes the whole book; non-empty `files` replace the list given at construction. With
    // `deleteFiles` the chapter files are removed once the book is complete.
    Status cradte_ePubBook(const std::vector<std::filesystem::path>& files = {}, bool deleteFiles = false);

    // One chapter title from a chapter file name: after the first blank, without ".txt".
    static std::string getTitle(const std::filesystem::path& filename);
    // "urn:uuid:..." derived from the key, the same for the same key.
    static std::string bookIdentifier(const std::string& key);

    // One chapter document from the template.
    Result<std::string> convertHtmlTemplate(const std::filesystem::path& file,
                                            const std::string& index) const;

    std::string create_container() const;
    std::string create_content() const;  // package document
    std::string create_toc() const;      // NCX navigation document
    std::string create_nav() const;      // EPUB 3 navigation document, the contents page

private:
    std::string chapterId(std::size_t position) const;
    // An "[插图：FILE]" line of a chapter as the image in place, when the image lies in the chapter's
    // images/ folder; nullopt leaves the line as text.
    std::optional<std::string> illustrationHtml(const std::filesystem::path& chapter,
                                                std::string_view line) const;
    // The chapter document's path inside OEBPS/.
    std::string chapterHref(std::size_t position) const;
    // The text in the chosen characters (the text itself when the conversion cannot be loaded, which
    // cradte_ePubBook checks before it writes anything).
    std::string shown(std::string_view text) const;
    // zh-CN or zh-TW, from the conversion or else from the first chapters' text.
    std::string decideLanguage() const;
    // The template as an EPUB 3 chapter (an HTML doctype, no http-equiv, the book's language) and,
    // in either version, with the chapter title at the top of the body when the template lacks it.
    void prepareTemplate();

    std::string m_name;
    std::filesystem::path m_filename;
    std::string m_model;
    std::string m_code;
    std::vector<std::filesystem::path> m_files;
    std::filesystem::path m_templateDir;
    std::string m_identifier;
    std::string m_template;
    std::string m_stylesheet;
    bool m_hasStylesheet = false;
    TextConversion m_conversion = TextConversion::None;
    int m_version = 3;
    std::string m_modified;
    std::string m_language = "zh-CN";
    std::string m_preparedTemplate;
    BookInfo m_info;
    std::filesystem::path m_cover;
    std::string m_coverType;  // media type of the cover as read, empty without one
    std::string m_coverHref;  // its path inside OEBPS/
    struct Illustration {
        std::string href;  // inside OEBPS/
        std::string mediaType;
        std::filesystem::path file;
    };
    // The images the chapters place, gathered as the chapter documents are made.
    mutable std::vector<Illustration> m_illustrations;
};

// XML character data: & < > escaped, characters XML forbids dropped.

}  // namespace tomewick

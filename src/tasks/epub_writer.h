#pragma once

// An EPUB 2 book from a task's chapter files and the chapter template.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/chinese_convert.h"
#include "engine/result.h"

namespace tomewick {

class ePublication {
public:
    // `model` "w": a new book replacing any file of that name. The book is always written in UTF-8;
    // `code` is the encoding the chapter files were written in (they are read in it).
    ePublication(std::string name, std::filesystem::path filename, std::string model, std::string code,
                 std::vector<std::filesystem::path> files, std::filesystem::path templateDir,
                 std::string bookKey = "");

    // Book name, chapter titles and text converted as they are written; the language follows.
    void setConversion(TextConversion conversion) { m_conversion = conversion; }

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
    std::string create_toc() const;      // navigation document

private:
    std::string chapterId(std::size_t position) const;
    // The text in the chosen characters (the text itself when the conversion cannot be loaded, which
    // cradte_ePubBook checks before it writes anything).
    std::string shown(std::string_view text) const;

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
};

// XML character data: & < > escaped, characters XML forbids dropped.

}  // namespace tomewick

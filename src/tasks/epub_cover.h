#pragma once

// The cover page that opens an EPUB book: the cover image, or without one the book name and the
// author as text.

#include <string>

namespace tomewick {

struct CoverPage {
    int version = 3;
    std::string language = "zh-CN";
    std::string title;      // XML-escaped
    std::string author;     // XML-escaped; may be empty
    std::string imageHref;  // relative to the page; empty: the text cover
    bool stylesheet = false;
};

inline constexpr std::string_view STR_COVER_PAGE_HREF = "cover.xhtml";
inline constexpr std::string_view STR_COVER_PAGE_ID = "titlepage";
inline constexpr std::string_view STR_COVER_IMAGE_ID = "cover-image";

std::string coverPageDocument(const CoverPage& page);

}  // namespace tomewick

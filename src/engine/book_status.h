#pragma once

// Whether a book is still being written, as its contents page says in its metadata
// (<meta property="og:novel:status" content="连载中">), so updating every ongoing book can leave the
// finished ones alone.

#include <string_view>

namespace tomewick {

class HtmlDocument;

enum class BookStatus {
    Unknown,   // the page says nothing we can read
    Ongoing,   // 连载, 连载中, 更新中, 未完结 …
    Finished,  // 完结, 已完结, 完本, 全本, 已完成 …
};

// The status a site's word gives: an ongoing word wins over a finished one inside it ("未完结").
BookStatus bookStatusFromText(std::string_view text);

// The status of the first og:novel:status meta element (property or name, any case) of the page.
BookStatus readBookStatus(const HtmlDocument& doc);

}  // namespace tomewick

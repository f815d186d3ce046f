#pragma once

// Books that a plain request cannot read, as some real sites serve them: a chapter only for a reader
// with a login cookie, one only for a request that comes from the contents page, and a book whose text
// a script fetches as JSON and writes into the page.

#include "demo_books.h"

namespace tomewick::demo {

// The cookie the "guard" book's chapter 3 wants, and a cookies.txt line (Netscape format) that holds it.
inline constexpr const char* STR_DEMO_COOKIE_NAME = "reader";
inline constexpr const char* STR_DEMO_COOKIE_VALUE = "demo-7f3a";

// Adds the "guard" book (/guard/index.html: chapter 1 open, chapter 2 answers 403 without the contents
// page as Referer, chapter 3 answers 403 without the cookie) and the "script" book (/script/index.html:
// chapters whose div#content a script fills from /script/api/<i>.json).
void addGuardedBooks(DemoContent& c);

// Whether a request may have the page: its Referer and Cookie headers against what the page wants.
// `host` is the request's Host header, for the contents page's full address.
bool demoRequestAllowed(const DemoPage& page, const std::string& host, const std::string& referer,
                        const std::string& cookie);

// The 403 page such a request gets.
DemoPage demoRefusedPage();

}  // namespace tomewick::demo

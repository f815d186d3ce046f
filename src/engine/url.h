#pragma once

// Address arithmetic: domains, joining, and making links found on a page absolute.
// Works on any text; results are not checked to be valid addresses.

#include <string>
#include <string_view>

namespace tomewick {

// With `hold` set: scheme and host ("http://" put in front when there is no scheme); with 0: the host.
std::string getDomainFromeUrl(std::string_view url, int hold = 1);

// Joins a page or folder address and a relative path.
std::string joinURL(std::string_view url, std::string_view path);

// A link as browsers read an href: blanks and control characters at both ends go, and so do tabs
// and line ends inside (template engines leave them; an address holding them cannot be fetched).
std::string trimLink(std::string_view link);

// Makes the link `url`, found on the page at `baseURL`, absolute (after trimLink).
std::string getWholeURL(std::string_view url, std::string_view baseURL);

}  // namespace tomewick

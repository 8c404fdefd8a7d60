// The pictures and backgrounds a fetched HTML page names.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace ratimo::probe::http {

// For each of ` src="`, ` SRC="`, ` background="`, ` BACKGROUND="` in this order, every
// occurrence's quoted text, in page order. Unterminated quotes and names over 259 characters
// are left out; duplicates are kept (the caller decides what it has fetched already).
std::vector<std::string> ScanLinks(std::string_view html);

// A link with a scheme ("http://...") names a document of some server: it is not fetched over
// the page's connection.
bool IsCompleteUrl(std::string_view link);

}  // namespace ratimo::probe::http

/*
 * Finds attribute values by plain substring search for four fixed spellings, and tells links
 * carrying their own scheme apart from relative ones.
 */
#include "probe/http/link_scan.h"

#include "probe/http/document_name.h"

namespace ratimo::probe::http {

std::vector<std::string> ScanLinks(std::string_view html) {
  static constexpr std::string_view kPatterns[] = {" src=\"", " SRC=\"", " background=\"", " BACKGROUND=\""};
  std::vector<std::string> links;
  for (const std::string_view pattern : kPatterns) {
    for (std::size_t at = html.find(pattern); at != std::string_view::npos; at = html.find(pattern, at)) {
      const std::size_t start = at + pattern.size();
      const std::size_t end = html.find('"', start);
      if (end == std::string_view::npos) break;
      // A value longer than kMaxName is skipped, yet the search still resumes past its closing
      // quote.
      if (end - start <= kMaxName) links.emplace_back(html.substr(start, end - start));
      at = end + 1;
    }
  }
  return links;
}

bool IsCompleteUrl(std::string_view link) {
  const std::size_t scheme = link.find("://");
  return scheme != std::string_view::npos && link.substr(0, scheme).find_first_of("/?#") == std::string_view::npos;
}

}  // namespace ratimo::probe::http

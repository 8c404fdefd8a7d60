// The fixed texts of the three log pages. Each template line ends in CR LF already; the
// pages go to disk as text, so every LF gains another CR there (PageToDisk
// in pages.h).
#pragma once
#include <string_view>

namespace ratimo::page_templates {

extern const std::string_view kFramePage;
// Document type, head and body start of the monthly and the single-connection page.
extern const std::string_view kPageHead;
extern const std::string_view kMonthHeader;
extern const std::string_view kMonthEnd;
extern const std::string_view kDayHeader;
extern const std::string_view kDayEnd;

}  // namespace ratimo::page_templates

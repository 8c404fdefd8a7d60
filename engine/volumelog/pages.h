// The three log pages as text (UTF-8, line ends as the templates and rows have them), and
// their form on disk: Windows-1252, every LF written as CR LF, as a text-mode write does.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/volumelog/month_totals.h"
#include "engine/volumelog/page_locale.h"
#include "engine/volumelog/record_file.h"

namespace ratimo {

std::string FramePage();

// One row per record, newest (last in the list) first.
std::string DayPage(const RecordList& records, const PageLocale& locale);

// One row per month and name, the month of `now` first and then back over twelve months.
// Nullopt when the first of a month cannot be built in local time.
std::optional<std::string> MonthPage(const MonthTotals& totals, std::int64_t now,
                                     const PageLocale& locale);

std::string PageToDisk(std::string_view text);

// A page file read back as text, line by line with the line feeds dropped: each CR LF
// goes, so a template line keeps one CR of its CR CR LF. UTF-8.
std::string PageFromDisk(std::string_view bytes);

}  // namespace ratimo

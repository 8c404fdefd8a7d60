// The cell texts of the log pages and the table cell markup.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/volumelog/page_locale.h"

namespace ratimo {

// "HH:MM:SS " with at least two hour digits and a trailing blank; 100 h = "100:00:00 ".
// A negative duration shows as zero.
std::string FormatDuration(std::int64_t seconds);

// Bytes as MByte (2^20) with two decimals laid out per `layout`. The quotient is first
// printed with six decimals and then rounded half away from zero to two, so values such
// as x.xx4999999 end as x.xx5 → x.xx+0.01.
std::string FormatVolume(std::uint64_t bytes, const NumberLayout& layout);

// `text` with &, <, > and " as character references.
std::string EscapeHtml(std::string_view text);

enum class Align { kNone, kLeft, kRight };

// Appends one table cell holding `text` (UTF-8, escaped here); an empty text gives the
// empty-cell form, which carries no alignment.
void AppendCell(std::string& row, Align align, std::string_view text);

}  // namespace ratimo

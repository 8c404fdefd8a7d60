// Local calendar time in the process's time zone (TZ), daylight saving time included.
// Reentrant: no setlocale or shared static buffers, so threads may call it at once.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace ratimo {

// Calendar fields of a UTC instant in local time; nullopt when it cannot be converted.
std::optional<std::tm> ToLocalTime(std::int64_t secondsSince1970);

// The instant of a local date and time; the system decides whether DST applies.
std::optional<std::int64_t> FromLocalTime(int year, int month, int day, int hour = 0,
                                          int minute = 0, int second = 0);

// The instant in local time as strftime formats it (numbers only: no locale is used for names);
// empty when it cannot be converted.
std::string FormatLocalTime(std::int64_t secondsSince1970, const char* format);

// True when both instants fall on the same local calendar date.
bool SameLocalDate(std::int64_t a, std::int64_t b);

}  // namespace ratimo

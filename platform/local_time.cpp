/*
 * Converts between UTC instants and local calendar fields with localtime_r and mktime, and
 * compares or formats instants by their local date.
 */
#include "platform/local_time.h"

namespace ratimo {

std::optional<std::tm> ToLocalTime(std::int64_t secondsSince1970) {
  std::time_t t = static_cast<std::time_t>(secondsSince1970);
  std::tm local{};
  // localtime_r returns null when the instant cannot be represented in the local calendar.
  if (!localtime_r(&t, &local)) return std::nullopt;
  return local;
}

std::optional<std::int64_t> FromLocalTime(int year, int month, int day, int hour, int minute,
                                          int second) {
  std::tm local{};
  // struct tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 leaves it to mktime to decide whether DST is in effect at that local time.
  local.tm_isdst = -1;
  std::time_t t = mktime(&local);
  // -1 is also mktime's error value. It is taken as an instant only when the normalized fields
  // read year 1969 and day 31.
  if (t == static_cast<std::time_t>(-1) && !(local.tm_year == 69 && local.tm_mday == 31))
    return std::nullopt;
  return static_cast<std::int64_t>(t);
}

bool SameLocalDate(std::int64_t a, std::int64_t b) {
  auto la = ToLocalTime(a);
  auto lb = ToLocalTime(b);
  // Two instants that cannot be converted compare equal; one alone does not.
  if (!la || !lb) return la.has_value() == lb.has_value();
  return la->tm_year == lb->tm_year && la->tm_yday == lb->tm_yday;
}

std::string FormatLocalTime(std::int64_t secondsSince1970, const char* format) {
  const auto local = ToLocalTime(secondsSince1970);
  char text[64];
  // strftime returns 0 when the text does not fit in 64 bytes or is empty, and both cases give "".
  if (!local || std::strftime(text, sizeof text, format, &*local) == 0) return {};
  return text;
}

}  // namespace ratimo

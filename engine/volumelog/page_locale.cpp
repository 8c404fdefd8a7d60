/*
 * Wraps a locale object for the page texts. The constructor opens it and reads the code set,
 * decimal and group settings into a NumberLayout, and Format and SystemMessage use it per call.
 * The destructor frees it, and moving hands over ownership.
 */
#include "engine/volumelog/page_locale.h"

#include <langinfo.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/cp1252.h"

namespace ratimo {
namespace {

constexpr int kCategories = LC_TIME_MASK | LC_NUMERIC_MASK | LC_MESSAGES_MASK;
constexpr const char* kPagesLocale = "de_DE.UTF-8";

locale_t OpenLocale(const std::string& name) {
  if (locale_t opened = ::newlocale(kCategories, name.c_str(), nullptr)) return opened;
  return ::newlocale(kCategories, "C", nullptr);
}

// The name the environment gives the time category (as newlocale("") resolves it).
std::string EnvironmentTimeLocale() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

bool IsPlainC(std::string_view name) {
  return name == "C" || name == "POSIX" || name.starts_with("C.");
}

}  // namespace

PageLocale::PageLocale(const std::string& name) : locale_(OpenLocale(name)) {
  const std::string_view codeset = ::nl_langinfo_l(CODESET, locale_);
  // ASCII needs no conversion because it is a subset of UTF-8. utf8_ must be set before the ToUtf8
  // calls below, which depend on it.
  utf8_ = codeset == "UTF-8" || codeset == "ANSI_X3.4-1968";
  if (std::string_view decimal = ::nl_langinfo_l(RADIXCHAR, locale_); !decimal.empty())
    numbers_.decimalSeparator = ToUtf8(std::string(decimal));
  numbers_.thousandsSeparator = ToUtf8(::nl_langinfo_l(THOUSEP, locale_));
  const char* grouping = ::nl_langinfo_l(GROUPING, locale_);
  // Only the first group size counts: "\3" gives 3, while an empty grouping or CHAR_MAX gives 0,
  // no grouping.
  numbers_.groupSize = (grouping[0] > 0 && grouping[0] != CHAR_MAX) ? grouping[0] : 0;
}

PageLocale PageLocale::ForPages() {
  if (!IsPlainC(EnvironmentTimeLocale())) return PageLocale("");
  // Opened only to test that the German locale exists, then freed and opened again by the
  // constructor.
  if (locale_t german = ::newlocale(kCategories, kPagesLocale, nullptr)) {
    ::freelocale(german);
    return PageLocale(kPagesLocale);
  }
  return PageLocale("");
}

PageLocale::PageLocale(PageLocale&& other) noexcept
    : locale_(other.locale_), utf8_(other.utf8_), numbers_(std::move(other.numbers_)) {
  // The moved-from object holds no locale, so its destructor frees nothing.
  other.locale_ = static_cast<locale_t>(0);
}

PageLocale::~PageLocale() {
  if (locale_) ::freelocale(locale_);
}

std::string PageLocale::Format(const char* format, const std::tm& time) const {
  char buffer[128];
  // strftime_l returns 0 when the text does not fit the 128 bytes, which gives an empty string.
  const std::size_t length = ::strftime_l(buffer, sizeof buffer, format, &time, locale_);
  return ToUtf8(std::string(buffer, length));
}

std::string PageLocale::SystemMessage(int error) const {
  return ToUtf8(::strerror_l(error, locale_));
}

// Locales in a single-byte code set are taken as Windows-1252, which covers Latin-1.
std::string PageLocale::ToUtf8(std::string text) const {
  return utf8_ ? text : Cp1252ToUtf8(text);
}

}  // namespace ratimo

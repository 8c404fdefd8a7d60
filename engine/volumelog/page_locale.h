// The regional settings the pages follow: date and time formats, month names, number
// separators, and the language of system error messages. Held as a locale object of its
// own (newlocale), never set process-wide: the service calls in from several threads.
#pragma once
#include <locale.h>

#include <ctime>
#include <string>

namespace ratimo {

// How a number is laid out; the values used where a setting cannot be read are the
// defaults below.
struct NumberLayout {
  int groupSize = 3;  // digits per group left of the decimal separator; 0 = no grouping
  std::string decimalSeparator = ",";
  std::string thousandsSeparator = ".";
  bool leadingZero = true;  // "0,50" rather than ",50"
  int negativeOrder = 1;    // 0 "(1,1)", 1 "-1,1", 2 "- 1,1", 3 "1,1-", 4 "1,1 -"
};

class PageLocale {
 public:
  // The named locale, e.g. "de_DE.UTF-8"; "" = the process's environment (LC_ALL, LC_TIME,
  // LC_NUMERIC, LC_MESSAGES, LANG). A name the system does not know falls back to "C".
  explicit PageLocale(const std::string& name);
  // The environment's settings; when they say nothing but "C", the German settings the
  // pages are written for (when installed).
  static PageLocale ForPages();

  PageLocale(PageLocale&& other) noexcept;
  PageLocale& operator=(PageLocale&&) = delete;
  PageLocale(const PageLocale&) = delete;
  ~PageLocale();

  // strftime under this locale; the result is UTF-8. Empty when nothing was produced.
  std::string Format(const char* format, const std::tm& time) const;
  const NumberLayout& Numbers() const { return numbers_; }
  // The system's message for an errno value, UTF-8.
  std::string SystemMessage(int error) const;

 private:
  std::string ToUtf8(std::string text) const;

  locale_t locale_;
  bool utf8_ = true;
  NumberLayout numbers_;
};

}  // namespace ratimo

/*
 * Renders the three log pages as UTF-8 text and converts page text to and from its disk form. The
 * day page lists each record, and the month page lists the sums from MonthTotals for twelve months
 * back from now. Both start with the shared head and end with their closing template. PageToDisk
 * and PageFromDisk walk the text once, writing into a buffer sized beforehand and trimmed at the
 * end.
 */
#include "engine/volumelog/pages.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/volumelog/page_format.h"
#include "engine/volumelog/page_templates.h"
#include "platform/cp1252.h"
#include "platform/local_time.h"

namespace ratimo {
namespace {

namespace tpl = page_templates;

// Roughly what one generated row takes, to size the page buffer once.
constexpr std::size_t kRowBytesEstimate = 480;


// True when none of the eight bytes at `p` is a line feed or outside ASCII.
bool PlainAscii8(const char* p) {
  // Reads eight bytes at once. XOR with repeated '\n' turns each LF byte into zero, (x − ones) &
  // ~x & high bits flags a zero byte, and a set high bit marks a non-ASCII byte; any flag makes
  // the result false.
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const std::uint64_t lineFeeds = word ^ (kOnes * '\n');
  const std::uint64_t zeroByte = (lineFeeds - kOnes) & ~lineFeeds & kHighBits;
  return ((word & kHighBits) | zeroByte) == 0;
}

void AppendVolumes(std::string& row, const CConnectionInfo& record, const NumberLayout& numbers) {
  AppendCell(row, Align::kRight, FormatVolume(record.rxBytes, numbers));
  AppendCell(row, Align::kRight, FormatVolume(record.txBytes, numbers));
  // The total is the sum of received and sent bytes, formatted like the other two.
  AppendCell(row, Align::kRight, FormatVolume(record.rxBytes + record.txBytes, numbers));
}

}  // namespace

std::string FramePage() { return std::string(tpl::kFramePage); }

std::string DayPage(const RecordList& records, const PageLocale& locale) {
  std::string page;
  page.reserve(tpl::kPageHead.size() + tpl::kDayHeader.size() + tpl::kDayEnd.size() +
               records.size() * kRowBytesEstimate);
  page += tpl::kPageHead;
  page += tpl::kDayHeader;
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    page += "<tr>";
    AppendCell(page, Align::kLeft, record->name);
    const auto local = ToLocalTime(record->start);
    // A start that cannot be converted leaves the date and time cells empty. A duration of zero or
    // less leaves its cell empty too, while the month page shows such a duration as a time.
    AppendCell(page, Align::kRight, local ? locale.Format("%x", *local) : std::string());
    AppendCell(page, Align::kRight, local ? locale.Format("%X", *local) : std::string());
    AppendCell(page, Align::kRight,
               record->duration > 0 ? FormatDuration(record->duration) : std::string());
    AppendVolumes(page, *record, locale.Numbers());
    page += "</tr>\n";
  }
  page += tpl::kDayEnd;
  return page;
}

std::optional<std::string> MonthPage(const MonthTotals& totals, std::int64_t now,
                                     const PageLocale& locale) {
  const auto today = ToLocalTime(now);
  if (!today) return std::nullopt;
  const int year = today->tm_year + 1900;
  const int currentMonth = today->tm_mon + 1;

  std::string page;
  page += tpl::kPageHead;
  page += tpl::kMonthHeader;
  for (int back = 0; back < 12; ++back) {
    // Example: in month 3, back 5 gives −2 + 12 = 10. The current year builds the date in every
    // case, because the date serves only for the month name.
    const int month = currentMonth - back > 0 ? currentMonth - back : currentMonth - back + 12;
    const auto first = FromLocalTime(year, month, 1);
    const auto firstLocal = first ? ToLocalTime(*first) : std::nullopt;
    // One month that cannot be built drops the whole page. Months without totals add no rows, and
    // totals under month 0 never appear.
    if (!firstLocal) return std::nullopt;
    const std::string monthName = locale.Format("%B", *firstLocal);
    for (const CConnectionInfo* total : totals.Month(month)) {
      page += "<tr>";
      AppendCell(page, Align::kLeft, monthName);
      AppendCell(page, Align::kNone, total->name);
      AppendCell(page, Align::kRight, FormatDuration(total->duration));
      AppendVolumes(page, *total, locale.Numbers());
      page += "</tr>\n";
    }
  }
  page += tpl::kMonthEnd;
  return page;
}

// Both conversions run over pages of several megabytes on every change and every read:
// one pass each, ASCII copied straight, only the other characters looked up.
std::string PageToDisk(std::string_view text) {
  // Sized for the worst case, with every LF gaining a CR and no character growing in the code
  // page, then trimmed to what was written.
  std::string disk(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
                   '\0');
  char* out = disk.data();
  for (std::size_t i = 0; i < text.size();) {
    if (i + 8 <= text.size() && PlainAscii8(text.data() + i)) {
      std::memcpy(out, text.data() + i, 8);
      out += 8;
      i += 8;
      continue;
    }
    const char c = text[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      if (c == '\n') *out++ = '\r';
      *out++ = c;
      ++i;
      continue;
    }
    // One multi-byte sequence (or stray bytes): never longer in the code page than in UTF-8.
    std::size_t end = i + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    const std::string bytes = Utf8ToCp1252(text.substr(i, end - i));
    out = std::copy(bytes.begin(), bytes.end(), out);
    i = end;
  }
  disk.resize(static_cast<std::size_t>(out - disk.data()));
  return disk;
}

std::string PageFromDisk(std::string_view bytes) {
  // The 128 upper code page bytes are converted once, on first use. A byte yields at most three
  // UTF-8 bytes, hence the output size of three times the input.
  static const std::array<std::string, 128> kHighBytes = [] {
    std::array<std::string, 128> table;
    for (int b = 0; b < 128; ++b) table[b] = Cp1252ToUtf8(std::string(1, static_cast<char>(0x80 + b)));
    return table;
  }();
  std::string text(bytes.size() * 3, '\0');
  char* out = text.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // CR LF and a lone LF both vanish, while a lone CR is kept.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ++i;
    } else if (c == '\n') {
      // a line end either way
    } else if (static_cast<unsigned char>(c) < 0x80) {
      *out++ = c;
    } else {
      const std::string& utf8 = kHighBytes[static_cast<unsigned char>(c) - 0x80];
      out = std::copy(utf8.begin(), utf8.end(), out);
    }
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

}  // namespace ratimo

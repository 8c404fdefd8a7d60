#include "engine/volumelog/pages.h"

#include "engine/volumelog/page_format.h"
#include "engine/volumelog/page_templates.h"
#include "platform/cp1252.h"
#include "platform/local_time.h"

namespace ratimo {
namespace {

namespace tpl = page_templates;

// Roughly what one generated row takes, to size the page buffer once.
constexpr std::size_t kRowBytesEstimate = 480;

std::string DateOf(std::int64_t start, const char* format, const PageLocale& locale) {
  const auto local = ToLocalTime(start);
  return local ? locale.Format(format, *local) : std::string();
}

void AppendVolumes(std::string& row, const CConnectionInfo& record, const NumberLayout& numbers) {
  AppendCell(row, Align::kRight, FormatVolume(record.rxBytes, numbers));
  AppendCell(row, Align::kRight, FormatVolume(record.txBytes, numbers));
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
    AppendCell(page, Align::kRight, DateOf(record->start, "%x", locale));
    AppendCell(page, Align::kRight, DateOf(record->start, "%X", locale));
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
    const int month = currentMonth - back > 0 ? currentMonth - back : currentMonth - back + 12;
    const auto first = FromLocalTime(year, month, 1);
    const auto firstLocal = first ? ToLocalTime(*first) : std::nullopt;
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

std::string PageToDisk(std::string_view text) {
  std::string bytes = Utf8ToCp1252(text);
  std::string disk;
  disk.reserve(bytes.size() + bytes.size() / 16);
  for (char c : bytes) {
    if (c == '\n') disk += '\r';
    disk += c;
  }
  return disk;
}

std::string PageFromDisk(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (bytes[i] == '\n') continue;
    text += bytes[i];
  }
  return Cp1252ToUtf8(text);
}

}  // namespace ratimo

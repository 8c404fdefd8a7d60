/*
 * Formats each finding as an optional code, its kind's letter and its text, and each page line
 * with a "page" mark, puts "(replace) " first when the caller asks to replace, and appends the
 * result to lines in call order.
 */
#include "tests/check/recording_report.h"

namespace ratimo::check::test {
namespace {

const char* Letter(LogKind kind) {
  switch (kind) {
    case LogKind::Ok: return "OK";
    case LogKind::Warning: return "W";
    case LogKind::Error: return "E";
    case LogKind::Info: return "I";
    case LogKind::Header: return "H";
    default: return "C";
  }
}

}  // namespace

void RecordingReport::Report(const Finding& finding, LogTarget, bool replace) {
  // An empty code adds no leading space, so a finding without one reads "OK: text".
  std::string line = (finding.code.empty() ? "" : finding.code + " ") + Letter(finding.kind) + ": " + finding.text;
  if (replace) line = "(replace) " + line;
  lines.push_back(std::move(line));
}

void RecordingReport::PageLine(LogKind kind, const std::string& text, bool replace) {
  lines.push_back(std::string(replace ? "(replace) " : "") + "page " + Letter(kind) + ": " + text);
}

}  // namespace ratimo::check::test

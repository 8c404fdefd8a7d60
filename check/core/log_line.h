// One result line of a test run: what kind of finding it is, which step logged it, its text.
#pragma once
#include <string>

namespace ratimo::check {

enum class LogKind {
  Ok = 0,
  Warning = 1,
  Error = 2,
  Info = 3,
  Question = 4,
  Special = 5,
  FileOnly = 6,  // never shown in a list
  Header = 7,
  Continuation = 8,
};

// The area that logged a line.
enum class LogTarget {
  General = 0,
  StartUp = 1,
  Step1 = 2,
  ProbeTests = 3,
  Step4Lists = 4,
  DialUp = 5,  // errors and warnings also go to the dial-up device list
  Catalogue = 6,
  Step3b = 7,
  EndAdvice = 10,
};

struct LogLine {
  LogKind kind = LogKind::Info;
  LogTarget target = LogTarget::General;
  std::string text;

  bool operator==(const LogLine&) const = default;
};

// A finding with its five-character result code ("K1001") or none. The log file shows the
// code in front of the text ("K1001: ..."), the lists show the text alone.
struct Finding {
  LogKind kind = LogKind::Info;
  std::string code;
  std::string text;

  std::string LogText() const { return code.empty() ? text : code + ": " + text; }
  bool operator==(const Finding&) const = default;
};

}  // namespace ratimo::check

// A step report that keeps what a step said, for tests.
#pragma once
#include <string>
#include <vector>

#include "check/core/error_state.h"
#include "check/core/step_report.h"

namespace ratimo::check::test {

class RecordingReport : public IStepReport {
 public:
  void Report(const Finding& finding, LogTarget, bool replace) override;
  void PageLine(LogKind kind, const std::string& text, bool replace) override;
  void SetError(const std::string& code, const std::string& text) override { error.Set(code, text); }
  void ReplaceError(const std::string& code, const std::string& text) override { error.Replace(code, text); }
  void ClearError() override { error.Clear(); }
  void Progress(int, int) override {}
  bool AbortRequested() const override { return abort; }

  // Findings as "K1001 OK: text" (kind letters: OK, W, E, I, H); page lines as "page W: text".
  std::vector<std::string> lines;
  ErrorState error;
  bool abort = false;
};

}  // namespace ratimo::check::test

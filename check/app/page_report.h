// A step's report as the window's thread carries it out: the line into the log (file and main
// list) and, without its code, into the page's own list; the code into the run's state; the
// progress onto the page's bar.
#pragma once
#include <QProgressBar>

#include "check/app/result_list.h"
#include "check/app/wizard_state.h"
#include "check/core/step_report.h"

namespace ratimo::check {

class PageReport final : public IStepReport {
 public:
  PageReport(WizardState& state, ResultList& list, QProgressBar* progress = nullptr)
      : state_(state), list_(list), progress_(progress) {}

  void Report(const Finding& finding, LogTarget target, bool replace) override;
  void PageLine(LogKind kind, const std::string& text, bool replace) override;
  void SetError(const std::string& code, const std::string& text) override { state_.error.Set(code, text); }
  void ReplaceError(const std::string& code, const std::string& text) override { state_.error.Replace(code, text); }
  void ClearError() override { state_.error.Clear(); }
  void Progress(int value, int maximum) override;
  // Asked on the step's thread only (QueuedReport answers it there).
  bool AbortRequested() const override { return false; }

 private:
  WizardState& state_;
  ResultList& list_;
  QProgressBar* progress_;
};

}  // namespace ratimo::check

// Where a step puts what it finds. The steps run off the window's thread; the wizard's
// implementation hands each call on to the window's thread, the batch mode's writes at once.
#pragma once
#include <string>

#include "check/core/log_line.h"

namespace ratimo::check {

class IStepReport {
 public:
  virtual ~IStepReport() = default;

  // Into the log (with its code) and the main list, and into the page's list (without it).
  // With `replace`, the line takes the place of the page list's last one (a progress line).
  virtual void Report(const Finding& finding, LogTarget target, bool replace = false) = 0;
  // Into the page's list only; with `replace` as with Report().
  virtual void PageLine(LogKind kind, const std::string& text, bool replace = false) = 0;
  // The run's decisive code: Set keeps an earlier one, Replace does not (a server's rejection
  // names the cause exactly), Clear starts afresh when a step begins.
  virtual void SetError(const std::string& code, const std::string& text) = 0;
  virtual void ReplaceError(const std::string& code, const std::string& text) = 0;
  virtual void ClearError() = 0;
  virtual void Progress(int value, int maximum) = 0;
  // The user asked to stop; steps look before each frame they send.
  virtual bool AbortRequested() const = 0;
};

}  // namespace ratimo::check

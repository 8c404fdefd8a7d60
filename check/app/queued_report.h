// A step's report from its own thread: every call is handed to the window's thread as a
// queued call on `receiver` and made there on `onReceiverThread`, so no widget and no part of
// the run's state is ever touched from the step's thread. Calls arrive in the order made; they
// are dropped when the receiver is gone. Only the abort flag is read on the step's thread.
#pragma once
#include <QMetaObject>
#include <QObject>
#include <atomic>

#include "check/core/step_report.h"

namespace ratimo::check {

class QueuedReport final : public IStepReport {
 public:
  QueuedReport(QObject* receiver, IStepReport& onReceiverThread, const std::atomic<bool>& abort)
      : receiver_(receiver), target_(&onReceiverThread), abort_(abort) {}

  void Report(const Finding& finding, LogTarget target, bool replace) override {
    Post([t = target_, finding, target, replace] { t->Report(finding, target, replace); });
  }
  void PageLine(LogKind kind, const std::string& text, bool replace) override {
    Post([t = target_, kind, text, replace] { t->PageLine(kind, text, replace); });
  }
  void SetError(const std::string& code, const std::string& text) override {
    Post([t = target_, code, text] { t->SetError(code, text); });
  }
  void ReplaceError(const std::string& code, const std::string& text) override {
    Post([t = target_, code, text] { t->ReplaceError(code, text); });
  }
  void ClearError() override {
    Post([t = target_] { t->ClearError(); });
  }
  void Progress(int value, int maximum) override {
    Post([t = target_, value, maximum] { t->Progress(value, maximum); });
  }
  bool AbortRequested() const override { return abort_; }

 private:
  template <typename Call>
  void Post(Call call) {
    QMetaObject::invokeMethod(receiver_, std::move(call), Qt::QueuedConnection);
  }

  QObject* receiver_;
  IStepReport* target_;
  const std::atomic<bool>& abort_;
};

}  // namespace ratimo::check

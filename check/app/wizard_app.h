// The wizard as a program: the start (settings, the crash of the last run, the log window kept
// hidden, the first sheet), the ends of a sheet (Finish shows the log and the decisive code when
// the run failed; both offer the report's upload; Quit ends the program) and the normal end with its marks in the registry.
#pragma once
#include <QString>
#include <memory>

#include "check/app/log_dialog.h"
#include "check/app/wizard_sheet.h"
#include "check/app/wizard_state.h"
#include "platform/registry/registry.h"

namespace ratimo::check {

class WizardApp {
 public:
  WizardApp(Registry& registry, const StartOptions& options, QString commandLine);
  ~WizardApp();

  void Start();
  // Another start of the wizard: the running one comes to the front.
  void Activate();
  // After the event loop ended: the steps stop and the marks of a normal end are written. False
  // when a step did not end in time (the process must then end without unwinding).
  bool End();

 private:
  void NewRun();
  void Finish(bool showLog);
  void Quit();
  void DropSheet();

  Registry& registry_;
  QString commandLine_;
  WizardState state_;
  LogDialog logDialog_;
  WizardSheet* sheet_ = nullptr;
  bool stepsEnded_ = true;
};

}  // namespace ratimo::check

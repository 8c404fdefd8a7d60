/*
 * Owns the wizard's state, the log dialog and one sheet at a time, and binds the sheet's finish
 * and quit ends to the app. Start restores the window place, offers the log after a crashed run
 * and opens the first sheet, and every new run replaces the sheet after stopping its steps. Finish
 * and Quit both drop the sheet and offer the upload; Finish also shows the log and any end advice.
 * End, called after the event loop, writes the run-end marks and reports whether every step
 * stopped.
 */
#include "check/app/wizard_app.h"

#include <QApplication>
#include <QScreen>

#include "check/app/desktop.h"
#include "check/app/error_code_dialog.h"
#include "check/app/upload_dialog.h"
#include "check/core/end_evaluation.h"
#include "check/core/run_marks.h"

namespace ratimo::check {
namespace {

using namespace std::chrono_literals;

// Long enough for the probe's longest wait that an abort cannot cut short: a PPP negotiation
// runs into its 30-second limit.
constexpr auto kStepEndLimit = 40s;

// Converts to exclusive edges: a 1920-pixel screen at 0 has right() 1919, stored as 1920.
WindowRect ScreenRect() {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  return {screen.left(), screen.top(), screen.right() + 1, screen.bottom() + 1};
}

}  // namespace

WizardApp::WizardApp(Registry& registry, const StartOptions& options, QString commandLine)
    : registry_(registry),
      commandLine_(std::move(commandLine)),
      logDialog_({[this] { NewRun(); }, [] { QCoreApplication::quit(); },
                  [this] { OpenOnDesktop(state_.settings.logFile); }}) {
  state_.options = options;
  state_.settings = ReadWizardSettings(registry_);
  // The registry's provider mask applies only when the start options gave none.
  if (state_.settings.providerMask && !state_.options.ispMask) state_.options.ispMask = state_.settings.providerMask;
  state_.mainList = &logDialog_.List();
  state_.log.SetMainList([this](const LogLine& line) {
    logDialog_.List().Add(line.kind, QString::fromStdString(line.text));
  });
}

WizardApp::~WizardApp() {
  // Members die in reverse order, so logDialog_ goes before state_; unhooking keeps the log from
  // writing into a destroyed list.
  state_.log.SetMainList(nullptr);
  // Deletes a sheet kept because its steps did not stop.
  delete sheet_;
}

void WizardApp::Start() {
  // Its result is taken as the last run having crashed, and it is read before this run's window is
  // placed.
  const bool crashed = MarkRunStarted(registry_);
  const WindowRect place = StoredWindowRect(registry_, ScreenRect());
  logDialog_.move(place.left, place.top);
  logDialog_.resize(place.right - place.left, place.bottom - place.top);
  if (crashed && AskYesNo(nullptr, QStringLiteral("Der Installationsprüfer ist beim letzen Test abgestürzt, wollen "
                                                  "Sie die Logdatei einsehen?")))
    OpenOnDesktop(state_.settings.logFile);
  NewRun();
}

void WizardApp::Activate() {
  // The sheet is in front during a run; without one the log dialog is.
  QWidget* front = sheet_ ? static_cast<QWidget*>(sheet_) : &logDialog_;
  front->show();
  front->raise();
  front->activateWindow();
}

void WizardApp::NewRun() {
  DropSheet();
  // What the last run's access test asked for is not this run's.
  state_.testFlags = 0;
  state_.lineConfigUrl.clear();
  state_.reportUrl.clear();
  // Each run's sheet reports its end through Finish or Quit.
  sheet_ = new WizardSheet(state_, {[this](bool showLog) { Finish(showLog); }, [this] { Quit(); }});
  logDialog_.hide();
  sheet_->show();
}

void WizardApp::DropSheet() {
  if (!sheet_) return;
  sheet_->hide();
  // Kept for End, which must tell whether the process may unwind.
  stepsEnded_ = sheet_->StopSteps(kStepEndLimit);
  if (!stepsEnded_) return;  // a step still uses the sheet: it stays until the process ends
  // Deferred because DropSheet runs inside the sheet's own button handler through its ends, and
  // the sheet must outlive that call.
  sheet_->deleteLater();
  sheet_ = nullptr;
}

void WizardApp::Finish(bool showLog) {
  DropSheet();
  if (!showLog) {
    Quit();
    return;
  }
  logDialog_.show();
  // Only an evaluation that yields advice shows the error-code dialog and sets the router advice.
  const auto advice = EvaluateEnd(state_.log, state_.error, state_.options.driverProfile);
  if (advice) {
    state_.routerAdvice = advice->router;
    ErrorCodeDialog(QString::fromStdString(state_.error.Code()), QString::fromStdString(state_.error.Text()),
                    QString::fromStdString(advice->text), &logDialog_)
        .exec();
  }
  OfferUpload(state_, &logDialog_);
  // Shown and raised again because the dialogs before it may have covered the log.
  logDialog_.show();
  logDialog_.raise();
}

void WizardApp::Quit() {
  DropSheet();
  OfferUpload(state_, nullptr);
  QCoreApplication::quit();
}

bool WizardApp::End() {
  DropSheet();
  // The event loop has ended, so the sheet's deferred deletion is run here by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QRect frame = logDialog_.frameGeometry();
  // The stored rectangle is the frame's position with the client size.
  MarkRunEnded(registry_, {QCoreApplication::applicationFilePath().toStdString(), commandLine_.toStdString(),
                           {frame.x(), frame.y(), frame.x() + logDialog_.width(), frame.y() + logDialog_.height()}});
  logDialog_.List().clear();
  return stepsEnded_;
}

}  // namespace ratimo::check

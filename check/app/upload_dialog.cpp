/*
 * Builds the modal upload dialog and runs the report upload on a worker thread while the dialog's
 * own event loop runs. The worker reports through report_, built over the page report and the
 * abort flag, and hands its end back to the GUI thread with a queued call that sets the bar and
 * turns the button into OK. The single button aborts a running upload through the abort flag and
 * http_abort, and once the upload has ended it joins the worker and closes the dialog.
 */
#include "check/app/upload_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "check/app/desktop.h"
#include "check/app/umlaut_room.h"
#include "check/core/navigation.h"
#include "check/core/report_upload.h"
#include "lineprobe3.h"

namespace ratimo::check {

// Relies on the header's member order: results_ and progress_ exist before pageReport_ uses them,
// and abort_ before report_ takes it.
UploadDialog::UploadDialog(WizardState& state, QWidget* parent)
    : QDialog(parent),
      state_(state),
      results_(new ResultList),
      progress_(new QProgressBar),
      button_(new QPushButton(QStringLiteral("Abfrage &abbrechen"))),
      pageReport_(state, *results_, progress_),
      report_(this, pageReport_, abort_) {
  setWindowTitle(QStringLiteral("Orvel Ratimo"));
  setModal(true);
  resize(520, 320);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("Upload des Testprotokolls auf den Orvel Funktionsserver"));
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);
  layout->addWidget(new QLabel(QStringLiteral("Verbindungsstatus:")));
  layout->addWidget(results_, 1);
  progress_->setTextVisible(false);
  // The bar is only ever empty or full: 7 after at least one upload, 0 otherwise.
  progress_->setRange(0, 7);
  layout->addWidget(progress_);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  // Wide enough for the longest label plus 32 pixels of padding, so the button keeps its width
  // when its text becomes "bitte warten.." or "OK".
  button_->setMinimumWidth(button_->fontMetrics().horizontalAdvance(QStringLiteral("Abfrage abbrechen")) + 32);
  row->addWidget(button_);
  layout->addLayout(row);
  connect(button_, &QPushButton::clicked, this, &UploadDialog::reject);
  // Called after every label is added, so each one gets the room.
  MakeRoomForCapitalUmlauts(*this);
}

void UploadDialog::Run() {
  const auto bytes = state_.log.Report();
  // An unreadable report gets a warning and the dialog is never shown.
  if (!bytes) {
    QMessageBox note(QMessageBox::Warning, windowTitle(), QString::fromUtf8(kUnreadableReport));
    note.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    note.exec();
    return;
  }
  // An empty report URL from the access test falls back to the settings' default.
  const UploadSettings upload{state_.reportUrl.empty() ? state_.settings.DefaultReportUrl() : state_.reportUrl,
                              state_.settings.UserAgent(), state_.error.Code(), *bytes};
  running_ = true;
  // upload and the adapter list are captured by value, so the worker thread does not read state_
  // while the dialog runs.
  worker_.Start([this, upload, adapters = state_.adapters] {
    const int uploads = RunUpload(adapters, upload, report_, abort_);
    // Queued to the dialog's thread, so the bar and button are changed only on the GUI thread.
    QMetaObject::invokeMethod(this, [this, uploads] {
      progress_->setValue(uploads > 0 ? 7 : 0);
      Finished();
    }, Qt::QueuedConnection);
  });
  exec();
}

// Reached from the button and from Escape or closing; while running it only requests the abort,
// and the dialog stays open until Finished.
void UploadDialog::reject() {
  if (!running_) {
    // The step has handed over its result: its thread is at its last instruction.
    worker_.Join(std::chrono::seconds(5));
    QDialog::reject();
    return;
  }
  button_->setEnabled(false);
  button_->setText(QStringLiteral("bitte warten.."));
  abort_ = true;
  http_abort();
}

void UploadDialog::Finished() {
  running_ = false;
  button_->setText(QStringLiteral("OK"));
  button_->setEnabled(true);
  button_->setDefault(true);
}

void OfferUpload(WizardState& state, QWidget* parent) {
  // Without the upload flag there is no offer at all; with the ask flag a No also ends here.
  if (!(state.testFlags & test_flags::kUpload)) return;
  if ((state.testFlags & test_flags::kAskUpload) &&
      !AskYesNo(parent, QStringLiteral("Wir empfehlen, das Testprotokoll an den Orvel Funktionsserver zu übertragen.\n\n"
                                       "Mit diesen Informationen kann Ihnen der Service eine bessere Hilfestellung "
                                       "bieten.\nEs entstehen für Sie keine Kosten und es werden keine persönlichen "
                                       "Daten übertragen.\n\nMöchten Sie das Protokoll jetzt senden?")))
    return;
  // A temporary dialog: Run blocks until it closes.
  UploadDialog(state, parent).Run();
}

}  // namespace ratimo::check

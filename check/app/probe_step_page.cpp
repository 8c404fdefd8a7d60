/*
 * Holds what every probe step page shares. The one button calls Abort while the worker runs and
 * StartTest otherwise. Starting and Ended bracket each run around the subclass's StartTest and
 * Finished. Stop aborts a running step and waits a bounded time for the worker.
 */
#include "check/app/probe_step_page.h"

#include <QHBoxLayout>

#include "lineprobe3.h"

namespace ratimo::check {

ProbeStepPage::ButtonTexts ProbeStepPage::TestButtonTexts() {
  return {QStringLiteral("Test &starten"), QStringLiteral("Test &abbrechen"), QStringLiteral("Test &wiederholen")};
}

ProbeStepPage::ProbeStepPage(ISheet& sheet, Page page, ButtonTexts texts, const QString& subtitle)
    : WizardPage(sheet, page, subtitle),
      results_(new ResultList),
      progress_(new QProgressBar),
      pageReport_(sheet.State(), *results_, progress_),
      report_(this, pageReport_, abort_),
      texts_(std::move(texts)),
      button_(new QPushButton(texts_.start)) {
  progress_->setTextVisible(false);
  button_->setAutoDefault(false);
  int widest = 0;
  // The button is sized for the widest of its four labels, with the mnemonic '&' removed, so its
  // width holds when the text changes.
  for (const QString& text : {texts_.start, texts_.abort, texts_.repeat, QStringLiteral("bitte warten..")})
    widest = std::max(widest, button_->fontMetrics().horizontalAdvance(QString(text).remove('&')));
  button_->setMinimumWidth(widest + 32);
  connect(button_, &QPushButton::clicked, this, [this] { Running() ? Abort() : StartTest(); });
}

void ProbeStepPage::AddButtonRow() {
  auto* row = new QHBoxLayout;
  row->addWidget(progress_, 1);
  row->addWidget(button_);
  body_->addLayout(row);
}

void ProbeStepPage::Starting() {
  results_->clear();
  progress_->setValue(0);
  // The step counts as failed until its result says otherwise, and no wizard button leads off the
  // page while it runs.
  sheet_.Nav().At(Index()).passed = false;
  sheet_.SetButtons(WizardButtons::None);
  button_->setText(texts_.abort);
  button_->setEnabled(true);
  // Cleared before the worker starts, else an earlier abort would stop the new run at once.
  abort_ = false;
}

void ProbeStepPage::Ended() {
  button_->setText(texts_.repeat);
  button_->setEnabled(true);
}

void ProbeStepPage::Abort() {
  button_->setEnabled(false);
  button_->setText(QStringLiteral("bitte warten.."));
  abort_ = true;
  // Besides the flag the step polls, an HTTP transfer in flight is cut off now.
  http_abort();
}

bool ProbeStepPage::Stop(std::chrono::milliseconds limit) {
  if (Running()) Abort();
  return worker_.Join(limit);
}

}  // namespace ratimo::check

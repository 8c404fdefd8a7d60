/*
 * Dials each device from step 5 on the page's worker thread. StartTest clears the results and
 * builds a fresh PppdDialer from the stored pppd path and plugin. It then runs RunDialUpTest with
 * that dialer, report_, quit_ and a pause, and queues Finished back to the page's thread. The
 * single button hangs up the current device during a run and starts the test again afterwards.
 * Stop sets quit_, hangs up and waits for the worker.
 */
#include "check/app/dialup_test_page.h"

#include <QHBoxLayout>
#include <thread>

namespace ratimo::check {

DialUpTestPage::DialUpTestPage(ISheet& sheet)
    : WizardPage(sheet, Page::DialUpTest),
      devices_(new ResultList),
      progress_(new QProgressBar),
      results_(new ResultList),
      button_(new QPushButton(QStringLiteral("Verbindungsaufbau &abbrechen"))),
      pageReport_(sheet.State(), *results_, progress_),
      report_(this, pageReport_, quit_) {
  body_->addWidget(new QLabel(QStringLiteral("DFÜ-Geräte")));
  devices_->setMaximumHeight(90);
  body_->addWidget(devices_);
  body_->addWidget(new QLabel(QStringLiteral("Verbindungsstatus")));
  progress_->setTextVisible(false);
  body_->addWidget(progress_);
  body_->addWidget(new QLabel(QStringLiteral("Ergebnis")));
  body_->addWidget(results_, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  button_->setAutoDefault(false);
  // Sized for the longest of its labels plus margin, so the other labels also fit.
  button_->setMinimumWidth(button_->fontMetrics().horizontalAdvance(QStringLiteral("Verbindungsaufbau abbrechen")) + 32);
  row->addWidget(button_);
  body_->addLayout(row);
  connect(button_, &QPushButton::clicked, this, [this] {
    // While the worker runs, the button hangs up; once idle, it restarts the whole test.
    if (Running()) {
      dialer_->HangUp();  // this device is done; the next follows
    } else {
      StartTest();
    }
  });
}

void DialUpTestPage::Enter() {
  devices_->clear();
  for (const auto& device : sheet_.State().dialUpDevices)
    devices_->Add(LogKind::Info, QString::fromStdString(device.name + " (" + device.type + ")"));
  StartTest();
}

void DialUpTestPage::StartTest() {
  WizardState& state = sheet_.State();
  results_->clear();
  // Ten steps for RunDialUpTest's progress; Finished fills the bar whatever the outcome.
  progress_->setRange(0, 10);
  progress_->setValue(0);
  sheet_.Nav().At(Page::DialUpTest).passed = false;
  sheet_.SetButtons(WizardButtons::None);
  button_->setText(QStringLiteral("Test &abbrechen"));
  // Cleared before the new run so an earlier Stop does not cut it short.
  quit_ = false;
  dialer_ = std::make_unique<PppdDialer>(state.pppoe.pppd, state.pppoe.plugin, std::filesystem::path(),
                                         PppPaths::ThisMachine().peers);
  // The devices are copied into the lambda, so the thread does not read the shared state.
  worker_.Start([this, devices = state.dialUpDevices] {
    // Once quit_ is set, further pauses return at once.
    const auto pause = [this](std::chrono::milliseconds time) {
      if (!quit_) std::this_thread::sleep_for(time);
    };
    const DialUpTestResult result = RunDialUpTest(devices, {*dialer_, report_, quit_, pause});
    QMetaObject::invokeMethod(this, [this, result] { Finished(result); }, Qt::QueuedConnection);
  });
}

bool DialUpTestPage::Stop(std::chrono::milliseconds limit) {
  // quit_ first, then HangUp ends the current dial; Join waits at most limit and returns its
  // result.
  quit_ = true;
  if (Running()) dialer_->HangUp();
  return worker_.Join(limit);
}

void DialUpTestPage::Finished(const DialUpTestResult& result) {
  // The button now offers to repeat the test.
  button_->setText(QStringLiteral("Test &wiederholen"));
  progress_->setValue(progress_->maximum());
  sheet_.Nav().At(Page::DialUpTest).passed = result.passed;
  sheet_.SetShowLog(result.showLog);
  sheet_.SetFinishText(QStringLiteral("&Protokoll"));
  // A run that passed ends here too: Finish leads on to the TCP/IP offer.
  sheet_.SetButtons(WizardButtons::BackFinish);
}

}  // namespace ratimo::check

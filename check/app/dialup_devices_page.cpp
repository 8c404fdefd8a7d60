/*
 * Finds the dial-up devices of step 5 synchronously on entry. It looks up pppd's PPPoE support and
 * runs RunDialUpDevices over the stored adapter table and the sysfs device problems. Device lines
 * reach devices_ through report_, and evaluation lines are added here. The found devices and the
 * support are stored in the wizard state for the dial-up test.
 */
#include "check/app/dialup_devices_page.h"

#include "check/core/dialup_devices.h"

namespace ratimo::check {

DialUpDevicesPage::DialUpDevicesPage(ISheet& sheet)
    : WizardPage(sheet, Page::DialUpDevices),
      devices_(new ResultList),
      evaluation_(new ResultList),
      help_(new QLabel),
      report_(sheet.State(), *devices_) {
  body_->addWidget(new QLabel(QStringLiteral("DFÜ-Geräte")));
  body_->addWidget(devices_, 3);
  body_->addWidget(new QLabel(QStringLiteral("Auswertung:")));
  body_->addWidget(evaluation_, 2);
  help_->setWordWrap(true);
  help_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  body_->addWidget(help_);
}

void DialUpDevicesPage::Enter() {
  WizardState& state = sheet_.State();
  devices_->clear();
  evaluation_->clear();
  const PppoeSupport support = FindPppoeSupport(PppPaths::ThisMachine());
  // Whether pppd exists is passed as a flag from its path being non-empty.
  const auto result = RunDialUpDevices(state.adapters, !support.pppd.empty(), PppoeDevices(state.adapters, support),
                                       ReadDeviceProblems(ThisMachinesSysfs()), state.options, report_);
  // Stored whether or not the step passed.
  state.dialUpDevices = result.devices;
  state.pppoe = support;
  for (const auto& line : result.evaluation) evaluation_->Add(line.kind, QString::fromStdString(line.text));
  help_->setText(QString::fromStdString(result.help));
  sheet_.Nav().At(Page::DialUpDevices).passed = result.passed;
  sheet_.SetShowLog(!result.passed);
  // A failed step ends here: the log is shown and Finish becomes "Protokoll".
  if (!result.passed) sheet_.SetFinishText(QStringLiteral("&Protokoll"));
  sheet_.SetButtons(result.passed ? WizardButtons::BackNext : WizardButtons::BackFinish);
}

}  // namespace ratimo::check

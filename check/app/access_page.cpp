#include "check/app/access_page.h"

#include <QHBoxLayout>

#include "check/app/desktop.h"
#include "check/app/result_list.h"
#include "check/core/adapter_check.h"
#include "lineprobe3.h"

namespace ratimo::check {

AccessPage::AccessPage(ISheet& sheet)
    : WizardPage(sheet, Page::AccessProbe, QStringLiteral("(keine Routerunterstützung!)")),
      adapters_(new QListWidget),
      results_(new ResultList),
      progress_(new QProgressBar),
      button_(new QPushButton(QStringLiteral("Test &starten"))),
      pageReport_(sheet.State(), *results_, progress_),
      report_(this, pageReport_, abort_) {
  body_->addWidget(new QLabel(QStringLiteral("Netzwerkadapter")));
  adapters_->setMaximumHeight(70);
  adapters_->setSelectionMode(QAbstractItemView::NoSelection);
  body_->addWidget(adapters_);
  body_->addWidget(results_, 1);
  auto* row = new QHBoxLayout;
  progress_->setTextVisible(false);
  row->addWidget(progress_, 1);
  button_->setAutoDefault(false);
  button_->setMinimumWidth(button_->fontMetrics().horizontalAdvance(QStringLiteral("Test wiederholen")) + 32);
  row->addWidget(button_);
  body_->addLayout(row);
  connect(button_, &QPushButton::clicked, this, [this] { Running() ? Abort() : StartTest(); });
}

void AccessPage::Enter() {
  sheet_.State().error.Clear();
  sheet_.SetButtons(WizardButtons::Back);
  adapters_->clear();
  for (const auto& row : sheet_.State().adapters.rows)
    if (row.Has(adapter_flags::kUsable)) new QListWidgetItem(QString::fromStdString(ListText(row)), adapters_);
  StartTest();
}

void AccessPage::StartTest() {
  WizardState& state = sheet_.State();
  results_->clear();
  progress_->setRange(0, 40);
  progress_->setValue(0);
  sheet_.Nav().At(Page::AccessProbe).passed = false;
  sheet_.SetButtons(WizardButtons::None);
  button_->setText(QStringLiteral("Test &abbrechen"));
  button_->setEnabled(true);
  abort_ = false;
  AccessProbeSettings settings;
  settings.login = AccessTestLogin(state.settings);
  settings.setupMode = state.options.setupMode;
  settings.bindingCheck = state.options.bindingCheck;
  settings.routerAdviceBefore = state.routerAdvice;
  worker_.Start([this, settings, adapters = state.adapters]() mutable {
    const AccessProbeResult result = RunAccessProbe(adapters, settings, {report_, modems_, abort_, nullptr});
    QMetaObject::invokeMethod(this, [this, adapters, result] { Finished(adapters, result); }, Qt::QueuedConnection);
  });
}

void AccessPage::Abort() {
  button_->setEnabled(false);
  button_->setText(QStringLiteral("bitte warten.."));
  abort_ = true;
  http_abort();
}

bool AccessPage::Stop(std::chrono::milliseconds limit) {
  if (Running()) Abort();
  return worker_.Join(limit);
}

void AccessPage::Finished(const AdapterTable& adapters, const AccessProbeResult& result) {
  WizardState& state = sheet_.State();
  state.adapters = adapters;
  button_->setText(QStringLiteral("Test &wiederholen"));
  button_->setEnabled(true);
  Navigation::PageState& page = sheet_.Nav().At(Page::AccessProbe);
  page.passed = result.passed;
  page.nextOk = result.nextOk;
  page.nextFail = result.nextFail;
  sheet_.SetShowLog(result.showLog);
  if (result.routerRestorable) {
    Inform(this, QStringLiteral(
                     "Direkte Verbindungsprüfung zwischen PC und Internetzugang (Breitband-PoP) erfolgreich!\n\n"
                     "Sie können nun Ihre ursprüngliche Konstellation (PC ist über einen Router mit dem Orvel Modem "
                     "verbunden) wiederherstellen. Sollten danach erneut Einwahlprobleme bestehen, überprüfen Sie "
                     "bitte die Konfiguration Ihres Routers."));
    sheet_.SetFinishText(QStringLiteral("&Weiter"));
    sheet_.SetButtons(WizardButtons::BackFinish);
  } else if (result.finishOnly) {
    sheet_.SetFinishText(QStringLiteral("&Protokoll"));
    sheet_.SetButtons(WizardButtons::BackFinish);
  } else {
    sheet_.SetButtons(result.passed && state.options.setupMode ? WizardButtons::Back : WizardButtons::BackNext);
  }
  if (!result.testPage.empty()) OpenOnDesktop(result.testPage);
}

}  // namespace ratimo::check

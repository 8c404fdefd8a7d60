/*
 * Runs the line-configuration query as soon as the page is entered. Enter resets the page and
 * calls StartTest at once. StartTest builds the query from the run's state and hands it to the
 * page's worker thread, where StoreRates may block. Finished is queued back onto the window's
 * thread and records the result.
 */
#include "check/app/line_config_page.h"

#include "check/app/rates_store.h"
#include "check/core/wizard_settings.h"

namespace ratimo::check {

LineConfigPage::LineConfigPage(ISheet& sheet)
    : ProbeStepPage(sheet, Page::LineConfig,
                    {QStringLiteral("Abfrage &starten"), QStringLiteral("Abfrage &abbrechen"),
                     QStringLiteral("Abfrage &wiederholen")}) {
  body_->addWidget(new QLabel(QStringLiteral("Ergebnis")));
  body_->addWidget(results_, 1);
  body_->addWidget(new QLabel(QStringLiteral("Abfragestatus")));
  AddButtonRow();
}

void LineConfigPage::Enter() {
  sheet_.SetButtons(WizardButtons::Back);
  // The bar runs from 0 to 7 here, and a range the step reports later replaces it.
  progress_->setRange(0, 7);
  results_->clear();
  results_->Add(LogKind::Info,
                QStringLiteral("Drücken Sie auf \"Abfrage starten\", um Ihre Anschlusskonfiguration auszulesen."));
  StartTest();
}

void LineConfigPage::StartTest() {
  const WizardState& state = sheet_.State();
  Starting();
  // A URL set in the state wins, and an empty one falls back to the settings' default; the
  // download directory is the access test login's.
  const LineConfigSettings query{state.lineConfigUrl.empty() ? state.settings.DefaultLineConfigUrl() : state.lineConfigUrl,
                                 state.settings.UserAgent(), AccessTestLogin(state.settings).downloadDir};
  // Query and adapters are captured by value, so the thread never reads the state the window keeps
  // changing.
  worker_.Start([this, query, adapters = state.adapters] {
    // The store may wait for the service (and for a password typed into polkit's agent): here,
    // on the step's thread.
    const LineConfigResult result = RunLineConfig(adapters, query, StoreRates, report_, abort_);
    // Queued on this page, the same receiver report_ posts to, Finished runs after every report
    // the step posted before it.
    QMetaObject::invokeMethod(this, [this, result] { Finished(result); }, Qt::QueuedConnection);
  });
}

void LineConfigPage::Finished(const LineConfigResult& result) {
  Ended();
  sheet_.Nav().At(Page::LineConfig).passed = result.passed;
  // The result is recorded either way; Next is offered even after a failure, except in setup mode.
  sheet_.SetButtons(sheet_.State().options.setupMode ? WizardButtons::Back : WizardButtons::BackNext);
}

}  // namespace ratimo::check

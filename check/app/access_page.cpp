/*
 * Runs the access test for the wizard page and carries its outcome back into the wizard. Enter
 * lists the usable adapters and calls StartTest, which builds the probe settings from the wizard
 * state and runs RunAccessProbe on a worker thread with its own copies of the adapter table and a
 * new StepQuestion. The worker's result is posted back to the page's thread, where Finished writes
 * the adapters, the navigation targets and the URLs into the shared wizard state and picks the
 * buttons. UpdateUser lets the worker ask the user about an update by queuing each dialog onto the
 * page's thread.
 */
#include "check/app/access_page.h"

#include "check/app/desktop.h"
#include "check/core/adapter_check.h"

namespace ratimo::check {

AccessPage::AccessPage(ISheet& sheet)
    : ProbeStepPage(sheet, Page::AccessProbe, TestButtonTexts(), QStringLiteral("(keine Routerunterstützung!)")),
      adapters_(new QListWidget) {
  body_->addWidget(new QLabel(QStringLiteral("Netzwerkadapter")));
  adapters_->setMaximumHeight(70);
  adapters_->setSelectionMode(QAbstractItemView::NoSelection);
  body_->addWidget(adapters_);
  // Stretch factor 1 gives the results view the spare height, while the adapter list stays capped
  // at 70 pixels.
  body_->addWidget(results_, 1);
  AddButtonRow();
}

// The list is rebuilt on every entry and shows only rows flagged kUsable; before the test starts,
// the only button offered is Back.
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
  Starting();
  progress_->setRange(0, 40);
  AccessProbeSettings settings;
  settings.login = AccessTestLogin(state.settings);
  settings.setupMode = state.options.setupMode;
  settings.bindingCheck = state.options.bindingCheck;
  settings.routerAdviceBefore = state.routerAdvice;
  // A new question per run, captured by value, so a later run replacing question_ leaves the
  // running worker's question as it was.
  question_ = std::make_shared<StepQuestion>();
  // The init-capture copies the adapter table, so the worker changes only its copy. The registry
  // handle is opened here, on the worker's thread.
  worker_.Start([this, settings, adapters = state.adapters, question = question_]() mutable {
    registry_ = Registry::OpenDefault();
    const AccessProbeResult result =
        RunAccessProbe(adapters, settings,
                       {report_, modems_, abort_, nullptr, registry_.get(),
                        [this, question](IUpdateFetcher& fetcher) { return UpdateUser(fetcher, question); }});
    // Queued, so Finished runs on the page's thread with its own copies of the adapters and the
    // result.
    QMetaObject::invokeMethod(this, [this, adapters, result] { Finished(adapters, result); }, Qt::QueuedConnection);
  });
}

void AccessPage::Abort() {
  ProbeStepPage::Abort();
  // A test waiting for the update hint's answer goes on at once.
  if (question_) question_->Abort();
}

// Every callback reaches the window through a queued call. Only the question waits for an answer
// through question->Ask. The warning and the opening of the program are only queued, and the
// progress text is dropped.
UpdateOnlyHost AccessPage::UpdateUser(IUpdateFetcher& fetcher, std::shared_ptr<StepQuestion> question) {
  const auto onWindow = [this](std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
  };
  return {fetcher,
          [this, question, onWindow](int kind, const std::string& text, const std::string& notes) {
            return question->Ask(onWindow, [this, kind, text, notes] { return AskUpdate(this, kind, text, notes); });
          },
          [this, onWindow](const std::string& message) { onWindow([this, message] { WarnUpdate(this, message); }); },
          [](const std::string&) {},  // the test's own lines show the download
          [onWindow](const std::filesystem::path& program) { onWindow([program] { OpenOnDesktop(program); }); }};
}

// The buttons follow a fixed precedence: a restorable router first, then finish-only, otherwise
// Next, except that a pass in setup mode offers only Back.
void AccessPage::Finished(const AdapterTable& adapters, const AccessProbeResult& result) {
  WizardState& state = sheet_.State();
  state.adapters = adapters;
  Ended();
  Navigation::PageState& page = sheet_.Nav().At(Page::AccessProbe);
  page.passed = result.passed;
  page.nextOk = result.nextOk;
  page.nextFail = result.nextFail;
  state.testFlags = result.testFlags;
  state.lineConfigUrl = result.lineConfigUrl;
  state.reportUrl = result.reportUrl;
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

/*
 * Runs the adapter inventory of step 1 off the GUI thread. Enter empties the page, clears the
 * shared adapter table and the main list, and opens the run's log. Its worker then gathers the
 * netlink link dump, OS description, device problems and current time, and passes them to
 * RunAdapterCheck. The check's lines reach results_ through report_, a QueuedReport over
 * pageReport_. Finished runs on the page's thread by a queued call. It stores the table in the
 * wizard state, fills the adapter list, and sets the pass flag, log view and buttons.
 */
#include "check/app/adapter_page.h"

#include "check/app/result_list.h"
#include "platform/netlink/link_dump.h"

namespace ratimo::check {

// report_ needs pageReport_ and abort_, and pageReport_ needs *results_; the header declares them
// in that order, so each is built before it is used.
AdapterPage::AdapterPage(ISheet& sheet)
    : WizardPage(sheet, Page::Adapters),
      adapters_(new QListWidget),
      help_(new QLabel),
      results_(new ResultList),
      pageReport_(sheet.State(), *results_),
      report_(this, pageReport_, abort_) {
  body_->addWidget(new QLabel(QStringLiteral("Netzwerkadapter")));
  adapters_->setMaximumHeight(110);
  body_->addWidget(adapters_);
  help_->setWordWrap(true);
  help_->setMinimumHeight(help_->fontMetrics().lineSpacing() * 3);
  help_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  body_->addWidget(help_);
  body_->addWidget(new QLabel(QStringLiteral("Auswertung:")));
  body_->addWidget(results_, 1);
  connect(adapters_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Each item carries its AdapterHelp as an int under Qt::UserRole, set in Finished; row -1, as
    // after clear(), shows the None text.
    const auto help = row < 0 ? AdapterHelp::None : static_cast<AdapterHelp>(adapters_->item(row)->data(Qt::UserRole).toInt());
    help_->setText(QString::fromUtf8(HelpText(help)));
  });
}

void AdapterPage::Enter() {
  WizardState& state = sheet_.State();
  // No buttons while the worker runs; Finished sets them again.
  sheet_.SetButtons(WizardButtons::None);
  adapters_->clear();
  results_->clear();
  help_->setText(QString::fromUtf8(HelpText(AdapterHelp::None)));
  // Emptied so the previous run's table is not left in the state while this check runs.
  state.adapters = {};
  if (state.mainList) state.mainList->clear();
  state.log.ResetErrorCount();
  // Without a file the lines still reach the lists.
  state.log.Open(state.settings.logFile);
  // The worker gets its own copy of the options rather than reading the shared state from its
  // thread.
  const StartOptions options = state.options;
  worker_.Start([this, options] {
    AdapterCheckInput input;
    netlink::RtnlLinkDump dump;
    dump.Dump(input.links);
    input.osDescription = OsDescription();
    input.deviceNodes = ReadDeviceProblems(ThisMachinesSysfs());
    input.now = std::time(nullptr);
    const netlink::LinkDescriber describer;
    const AdapterCheckResult result = RunAdapterCheck(input, describer, options, report_);
    // Finished touches widgets and the wizard state, so it is queued to the page's thread with a
    // copy of the result.
    QMetaObject::invokeMethod(this, [this, result] { Finished(result); }, Qt::QueuedConnection);
  });
}

void AdapterPage::Finished(const AdapterCheckResult& result) {
  sheet_.State().adapters = result.table;
  for (const auto& row : result.table.rows) {
    // Rows with listNumber 0 stay in the stored table but get no list entry.
    if (row.listNumber == 0) continue;
    auto* item = new QListWidgetItem(QString::fromStdString(ListText(row)), adapters_);
    item->setData(Qt::UserRole, static_cast<int>(row.help));
  }
  // Passed: Back and Next. Failed: Back and Finish, with the log shown.
  sheet_.Nav().At(Page::Adapters).passed = result.passed;
  sheet_.SetShowLog(!result.passed);
  sheet_.SetButtons(result.passed ? WizardButtons::BackNext : WizardButtons::BackFinish);
}

}  // namespace ratimo::check

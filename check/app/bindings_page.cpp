/*
 * Judges on entry where the chosen driver profile's PPPoE protocol is bound in the pppd peers,
 * against the adapter table step 1 left in the wizard state. Enter fills the binding and
 * evaluation lists, logs the binding lines and the result line under Step3b, and keeps result_ and
 * plugin_ for BeforeNext. BeforeNext may offer a repair, asked first, that writes the access peer
 * for the repair target. After a written peer it sets nav.repeatFromStart so the chain starts
 * again.
 */
#include "check/app/bindings_page.h"

#include "check/app/desktop.h"

namespace ratimo::check {

BindingsPage::BindingsPage(ISheet& sheet)
    : WizardPage(sheet, Page::Bindings),
      bindings_(new ResultList),
      evaluation_(new ResultList),
      resultText_(new QLabel),
      help_(new QLabel) {
  body_->addWidget(new QLabel(QStringLiteral("Bindungen")));
  body_->addWidget(bindings_, 3);
  body_->addWidget(new QLabel(QStringLiteral("Auswertung")));
  body_->addWidget(evaluation_, 2);
  // The result text in full, as the evaluation list cuts it at its edge.
  for (QLabel* label : {resultText_, help_}) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    body_->addWidget(label);
  }
  // Only the result line is bold; the help label keeps the normal font.
  QFont bold = resultText_->font();
  bold.setBold(true);
  resultText_->setFont(bold);
}

void BindingsPage::Enter() {
  WizardState& state = sheet_.State();
  // Enter only clears this page's pass flag; nothing in this file sets it true.
  sheet_.Nav().At(Page::Bindings).passed = false;
  bindings_->clear();
  evaluation_->clear();
  const DriverProfile* profile = FindDriverProfile(state.options.driverProfile);
  // Without a known driver profile there is nothing to judge against, and the lists stay empty.
  if (!profile) return;
  const PppPaths paths = PppPaths::ThisMachine();
  const PppoeSupport support = FindPppoeSupport(paths);
  plugin_ = support.plugin;
  std::vector<std::string> interfaces;
  // One interface name per adapter row, including rows that got no list entry on step 1.
  for (const auto& row : state.adapters.rows) interfaces.push_back(row.serviceName);
  result_ = CheckBindings(state.adapters, *profile, support.Protocol(), ReadPeerBindings(paths.peers, interfaces));
  for (const auto& line : result_.bindings) {
    // Binding lines go to both the log and the list; evaluation lines (below) only to the list.
    state.log.Log(line, LogTarget::Step3b);
    bindings_->Add(line.kind, QString::fromStdString(line.text));
  }
  for (const auto& line : result_.evaluation) evaluation_->Add(line.kind, QString::fromStdString(line.text));
  state.log.Log(result_.resultLine, LogTarget::Step3b);
  resultText_->setText(QString::fromStdString(result_.resultLine.text));
  help_->setText(QString::fromStdString(result_.help));
  sheet_.SetButtons(WizardButtons::BackNext);
}

bool BindingsPage::BeforeNext() {
  Navigation& nav = sheet_.Nav();
  // Cleared first so every path that returns without writing a peer lets the chain simply go on.
  nav.repeatFromStart = false;
  const DriverProfile* profile = FindDriverProfile(sheet_.State().options.driverProfile);
  const AdapterEntry* target = RepairTarget(sheet_.State().adapters);
  // A missing profile, target or repair offer, or a No, leaves Next to proceed without a repair.
  if (!profile || !target || !result_.OfferRepair() ||
      !AskYesNo(this, QStringLiteral("Möchten Sie das Bindungsproblem korrigieren?")))
    return true;
  const std::string failed = WriteAccessPeer(PppPaths::ThisMachine().peers, *profile, target->serviceName, plugin_);
  // A non-empty string is WriteAccessPeer's failure message; the user sees it and Next still
  // proceeds, with no restart.
  if (!failed.empty()) {
    Inform(this, QString::fromStdString(failed));
    return true;
  }
  sheet_.State().log.Log(LogKind::Info, LogTarget::Step3b,
                         "Die Verbindung \"" + profile->entryName + "\" über \"" + target->displayName +
                             "\" wurde angelegt.");
  // Only a written peer makes the chain repeat from the start.
  nav.repeatFromStart = true;
  return true;
}

}  // namespace ratimo::check

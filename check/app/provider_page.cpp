/*
 * Lets the user pick a provider and an account kind, then runs the provider login on the page's
 * worker. Enter reads the providers from the stored update description and preselects one. Select,
 * AccountKindChanged and EnterUserData keep account_ in step with the radio buttons: either the
 * provider's test account or own data from the dialog. StartTest copies provider, account and
 * choice into the thread. Finished is queued back, re-enables the choices and picks the wizard
 * buttons from the result.
 */
#include "check/app/provider_page.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <fstream>
#include <sstream>

#include "check/app/user_data_dialog.h"
#include "check/core/wizard_settings.h"
#include "probe/session/ip_transfer.h"

namespace ratimo::check {
namespace {

// The providers the update description of this run's access test lists.
std::vector<Provider> ListedProviders(const WizardState& state) {
  const LoginSettings login = AccessTestLogin(state.settings);
  // The document the access test stored for its update URL; if it cannot be read, the text stays
  // empty and a description that fails to parse yields no providers.
  std::ifstream in(login.downloadDir / probe::session::StoredDocumentName(login.updateUrl), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const auto description = UpdateDescription::Parse(text.str());
  return description ? ReadProviders(*description, state.options.ispMask) : std::vector<Provider>();
}

}  // namespace

ProviderPage::ProviderPage(ISheet& sheet)
    : ProbeStepPage(sheet, Page::Provider, TestButtonTexts()),
      providers_(new QComboBox),
      test_(new QRadioButton(QStringLiteral("&Testkennung"))),
      own_(new QRadioButton(QStringLiteral("&Eigene Kennung"))),
      enterData_(new QPushButton(QStringLiteral("&Zugangsdaten eingeben"))) {
  auto* choice = new QGridLayout;
  choice->addWidget(new QLabel(QStringLiteral("Internet Provider")), 0, 0);
  choice->addWidget(providers_, 1, 0);
  auto* kind = new QGroupBox(QStringLiteral("Zu prüfende Kennung"));
  auto* kindRow = new QHBoxLayout(kind);
  kindRow->addWidget(test_);
  kindRow->addWidget(own_);
  kindRow->addStretch(1);
  enterData_->setAutoDefault(false);
  kindRow->addWidget(enterData_);
  auto* group = new QButtonGroup(this);
  group->addButton(test_);
  group->addButton(own_);
  choice->addWidget(kind, 0, 1, 2, 1);
  choice->setColumnStretch(0, 2);
  choice->setColumnStretch(1, 3);
  body_->addLayout(choice);
  body_->addWidget(new QLabel(QStringLiteral("Ergebnis")));
  body_->addWidget(results_, 1);
  body_->addWidget(new QLabel(QStringLiteral("Verbindungsstatus")));
  AddButtonRow();
  connect(providers_, &QComboBox::currentIndexChanged, this, &ProviderPage::Select);
  connect(test_, &QRadioButton::toggled, this, &ProviderPage::AccountKindChanged);
  connect(enterData_, &QPushButton::clicked, this, &ProviderPage::EnterUserData);
}

void ProviderPage::Enter() {
  sheet_.State().error.Clear();
  sheet_.SetButtons(WizardButtons::Back);
  progress_->setRange(0, 7);
  progress_->setValue(0);
  results_->clear();
  button_->setText(texts_.start);
  results_->Add(LogKind::Info, QStringLiteral("Drücken Sie auf Test starten, nachdem Sie Ihren Internet Provider und die zu prüfende"));
  results_->Add(LogKind::Continuation, QStringLiteral("Kennung ausgwählt haben."));
  results_->Add(LogKind::Info, QStringLiteral("Der Einwahltest mit Ihren Zugangsdaten kann je nach der Art Ihres Tarifs kostenpflichtig sein."));
  list_ = ListedProviders(sheet_.State());
  // Refilling the box would fire currentIndexChanged into Select for every item; the blocker holds
  // the signal until the end, and Select is called by hand below.
  const QSignalBlocker blocker(providers_);
  providers_->clear();
  for (const Provider& provider : list_) providers_->addItem(QString::fromStdString(provider.name));
  const bool any = !list_.empty();
  // With no providers, every choice and the test button stay disabled.
  for (QWidget* control : std::initializer_list<QWidget*>{providers_, test_, own_, enterData_, button_})
    control->setEnabled(any);
  if (!any) {
    // Without the update description there is nothing to test with: the chain goes on.
    pageReport_.Report({LogKind::Warning, "", "Die Updateinformationen nennen keinen Internet Provider, dieser Schritt entfällt."},
                       LogTarget::ProbeTests, false);
    sheet_.SetButtons(WizardButtons::BackNext);
    return;
  }
  const int preselected = static_cast<int>(PreselectedProvider(list_, sheet_.State().options.driverProfile));
  providers_->setCurrentIndex(preselected);
  Select(preselected);
}

void ProviderPage::Select(int index) {
  // Guards against -1, which the box reports when it holds no item.
  if (index < 0 || index >= static_cast<int>(list_.size())) return;
  const Provider& provider = list_[index];
  const ProviderChoices choices = ChoicesFor(provider);
  account_ = provider.testAccount;
  // Changing provider drops own data entered for the previous one.
  ownEntered_ = false;
  // Blocking test_ keeps setChecked below from calling AccountKindChanged; this method does that
  // work itself.
  const QSignalBlocker blocker(test_);
  test_->setEnabled(choices.testAccount);
  own_->setEnabled(choices.ownData);
  (provider.OwnDataForced() ? own_ : test_)->setChecked(true);
  // The data button is on when the provider allows entering data or own data is chosen.
  enterData_->setEnabled(choices.enterData || OwnData());
  // With own data chosen, the test account just taken is dropped again, so StartTest asks for
  // data.
  if (OwnData()) account_ = {};
}

void ProviderPage::AccountKindChanged() {
  const Provider& provider = list_[providers_->currentIndex()];
  enterData_->setEnabled(OwnData());
  // Leaving own data restores the test account. Coming back clears it unless the user already
  // entered data for this provider, so those entries survive toggling.
  if (!OwnData())
    account_ = provider.testAccount;
  else if (!ownEntered_)
    account_ = {};
}

bool ProviderPage::EnterUserData() {
  UserDataDialog dialog(list_[providers_->currentIndex()], account_, this);
  // Cancelling or getting no account leaves account_ and ownEntered_ untouched, and false tells
  // StartTest not to run.
  if (dialog.exec() != QDialog::Accepted || !dialog.Account()) return false;
  account_ = *dialog.Account();
  ownEntered_ = true;
  return true;
}

void ProviderPage::StartTest() {
  // Own data without a user or password opens the dialog first, and the test starts only if the
  // user then supplies an account.
  if (OwnData() && (account_.user.empty() || account_.password.empty()) && !EnterUserData()) return;
  Starting();
  // The choices stay locked for the whole run; Finished re-enables the box and Select restores the
  // rest.
  for (QWidget* control : std::initializer_list<QWidget*>{providers_, test_, own_, enterData_})
    control->setEnabled(false);
  // The login is copied into the thread, so later changes on the page cannot reach the running
  // step.
  const ProviderLogin login{list_[providers_->currentIndex()], account_, OwnData()};
  worker_.Start([this, login, adapters = sheet_.State().adapters] {
    const ProviderLoginResult result = RunProviderLogin(adapters, login, report_, abort_);
    QMetaObject::invokeMethod(this, [this, result] { Finished(result); }, Qt::QueuedConnection);
  });
}

void ProviderPage::Finished(const ProviderLoginResult& result) {
  Ended();
  providers_->setEnabled(true);
  // Select also resets the account to the test account and clears ownEntered_, so own data has to
  // be entered again for another run.
  Select(providers_->currentIndex());
  progress_->setValue(result.passed ? 7 : 0);
  sheet_.Nav().At(Page::Provider).passed = result.passed;
  // A failed login marks the log to be shown.
  sheet_.SetShowLog(!result.passed);
  if (result.passed) {
    // A pass leads on, except for a special client, which leaves only Back. A failure after the
    // run started, or an abort, turns Finish into "Protokoll". A failure before any run still
    // offers Next.
    sheet_.SetButtons(result.specialClient ? WizardButtons::Back : WizardButtons::BackNext);
  } else if (result.runStarted || result.aborted) {
    sheet_.SetFinishText(QStringLiteral("&Protokoll"));
    sheet_.SetButtons(WizardButtons::BackFinish);
  } else {
    sheet_.SetButtons(WizardButtons::BackNext);
  }
}

}  // namespace ratimo::check

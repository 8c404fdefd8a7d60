/*
 * Builds the widgets once and keeps a SettingsForm as their state. Each user change either passes
 * through a rule function such as ChooseProduct or ChooseSeveral, or sets a single field. Show
 * then redraws every widget from the form. Settings converts the form back, so what the user sees
 * and what the dialog returns come from the same form.
 */
#include "setup/app/settings_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "setup/core/texts.h"

namespace ratimo::setup {

SettingsDialog::SettingsDialog(const ConnectionSettings& current) : form_(FormFor(current)) {
  setWindowTitle("Orvel Ratimo");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Ihr Orvel-Produkt:"));
  product_ = new QComboBox;
  // The combo index is the form's product value, so the items must stay in this order.
  product_->addItems({"Orvel", "Orvel Business", "Orvel via Satellit"});
  layout->addWidget(product_);

  environment_ = new QGroupBox("Umgebung");
  auto* environment = new QVBoxLayout(environment_);
  single_ = new QRadioButton("Einzelplatzumgebung");
  several_ = new QRadioButton("Mehrplatzumgebung");
  withoutRouter_ = new QRadioButton("&Ohne externen Router");
  withRouter_ = new QRadioButton("Mit externem &Router");
  auto* routers = new QVBoxLayout;
  // Indents the router buttons beneath the environment choices.
  routers->setContentsMargins(24, 0, 0, 0);
  routers->addWidget(withoutRouter_);
  routers->addWidget(withRouter_);
  environment->addWidget(single_);
  environment->addWidget(several_);
  environment->addLayout(routers);
  // Two groups: the router choice is its own, and can be cleared again.
  auto* places = new QButtonGroup(this);
  places->addButton(single_);
  places->addButton(several_);
  auto* routerGroup = new QButtonGroup(this);
  // The ids 0 and 1 are the values stored in form_.router.
  routerGroup->addButton(withoutRouter_, 0);
  routerGroup->addButton(withRouter_, 1);
  layout->addWidget(environment_);

  symmetric_ = new QCheckBox("symmetrisch");
  layout->addWidget(symmetric_);
  auto* note = new QLabel("Diese Angaben lassen sich später in den Optionen von Ratmon ändern.");
  note->setWordWrap(true);
  layout->addWidget(note);

  auto* buttons = new QDialogButtonBox;
  next_ = buttons->addButton("&Weiter >", QDialogButtonBox::AcceptRole);
  buttons->addButton(QString::fromStdString(Text(kTextCancelButton)), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The rule functions return a new form; assigning it and then calling Show keeps the widgets in
  // step with whatever the rules changed.
  connect(product_, &QComboBox::currentIndexChanged, this, [this](int index) {
    form_ = ChooseProduct(form_, static_cast<std::uint32_t>(index));
    Show();
  });
  connect(several_, &QRadioButton::toggled, this, [this](bool on) {
    form_ = ChooseSeveral(form_, on);
    Show();
  });
  connect(routerGroup, &QButtonGroup::idClicked, this, [this](int id) {
    form_.router = id;
    Show();
  });
  connect(symmetric_, &QCheckBox::toggled, this, [this](bool on) { form_.symmetric = on; });
  Show();
}

void SettingsDialog::Show() {
  const SettingsView view = ViewOf(form_);
  // The signals are blocked so that Show's own changes do not re-enter the handlers above.
  // idClicked fires only on real clicks, so routerGroup needs no blocker.
  const QSignalBlocker blocks[] = {QSignalBlocker(product_), QSignalBlocker(several_), QSignalBlocker(symmetric_)};
  product_->setCurrentIndex(static_cast<int>(form_.product));
  environment_->setVisible(view.environmentShown);
  (form_.several ? several_ : single_)->setChecked(true);
  withoutRouter_->setEnabled(view.routerEnabled);
  withRouter_->setEnabled(view.routerEnabled);
  // A cleared router choice shows no button checked.
  withoutRouter_->group()->setExclusive(false);
  // With exclusivity off, setting both buttons to false really unchecks them; an exclusive group
  // would not clear its checked button.
  withoutRouter_->setChecked(form_.router == 0);
  withRouter_->setChecked(form_.router == 1);
  withoutRouter_->group()->setExclusive(true);
  symmetric_->setVisible(view.symmetricShown);
  symmetric_->setChecked(form_.symmetric);
  next_->setEnabled(view.nextEnabled);
  // Resizes the window after the visibility of the group box and the checkbox has changed.
  adjustSize();
}

}  // namespace ratimo::setup

/*
 * Builds the access-data dialog from a provider and the current account, with the password field
 * disabled and showing a placeholder when the provider needs no password. An event filter on the
 * name field schedules a selection of the part between the provider's prefix and suffix to run
 * after the field's own focus handling. OK runs the provider's check: a failed check shows its
 * message and keeps the dialog open, while a passed one stores the account and accepts.
 */
#include "check/app/user_data_dialog.h"

#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "check/core/rich_text.h"

namespace ratimo::check {
namespace {

// Applies to both fields.
constexpr int kMaxEntered = 80;

}  // namespace

UserDataDialog::UserDataDialog(const Provider& provider, const probe::session::Account& current, QWidget* parent)
    : QDialog(parent), provider_(provider), user_(new QLineEdit), password_(new QLineEdit) {
  setWindowTitle(QStringLiteral("Persönliche Zugangsdaten für \"%1\"").arg(QString::fromStdString(provider.name)));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  user_->setMaxLength(kMaxEntered);
  password_->setMaxLength(kMaxEntered);
  password_->setEchoMode(QLineEdit::Password);
  user_->setText(QString::fromStdString(ShownUserName(provider, current.user)));
  password_->setText(QString::fromStdString(current.password));
  if (provider.Has(provider_flags::kNoPassword)) {
    password_->setEnabled(false);
    // Normal echo so the placeholder stars show as plain text in the disabled field.
    password_->setEchoMode(QLineEdit::Normal);
    password_->setText(QStringLiteral("*****"));
  }
  form->addRow(QStringLiteral("&Benutzername:"), user_);
  form->addRow(QStringLiteral("&Kennwort:"), password_);
  layout->addLayout(form);
  auto* hint = new QPlainTextEdit(QString::fromStdString(RichTextPlain(provider.hint)));
  hint->setReadOnly(true);
  hint->setMinimumHeight(90);
  layout->addWidget(hint, 1);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QStringLiteral("&Abbrechen"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  // Accepted goes to Check instead of accept, so OK closes the dialog only when the data pass.
  connect(buttons, &QDialogButtonBox::accepted, this, &UserDataDialog::Check);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  user_->installEventFilter(this);
  resize(440, 260);
}

bool UserDataDialog::eventFilter(QObject* watched, QEvent* event) {
  // The part to fill in is selected whenever the name gets the focus (after the line edit's own
  // handling, which would select all).
  if (watched == user_ && event->type() == QEvent::FocusIn) QTimer::singleShot(0, this, [this] { SelectBetweenAffixes(); });
  return QDialog::eventFilter(watched, event);
}

void UserDataDialog::SelectBetweenAffixes() {
  // When the provider has kAddAffixes, the field keeps the line edit's own selection.
  if (provider_.Has(provider_flags::kAddAffixes)) return;
  const QString text = user_->text();
  const QString prefix = QString::fromStdString(provider_.prefix), suffix = QString::fromStdString(provider_.suffix);
  // Example: prefix "ab", suffix "@x" and text "abname@x" select from 2 with length 8-2-2=4,
  // "name"; the size test stops a negative length when prefix and suffix overlap, as "ab" with
  // suffix "b".
  if (!text.startsWith(prefix) || !text.endsWith(suffix) || text.size() < prefix.size() + suffix.size()) return;
  user_->setSelection(prefix.size(), text.size() - prefix.size() - suffix.size());
}

void UserDataDialog::Check() {
  const UserDataCheck check =
      CheckUserData(provider_, user_->text().toStdString(),
                    provider_.Has(provider_flags::kNoPassword) ? std::string() : password_->text().toStdString());
  if (!check.account) {
    QMessageBox box(QMessageBox::Warning, windowTitle(), QString::fromStdString(check.message), QMessageBox::NoButton,
                    this);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
    return;
  }
  // account_ is set only here, so a cancelled dialog leaves it empty.
  account_ = check.account;
  accept();
}

}  // namespace ratimo::check

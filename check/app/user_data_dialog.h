// The user's own access data for a provider: user name and password, with the provider's hint.
// The name's required prefix and suffix are preset; OK checks the data as the provider asks and
// keeps the dialog open with the reason when they do not fit.
#pragma once
#include <QDialog>
#include <QLineEdit>
#include <optional>

#include "check/core/provider_list.h"

namespace ratimo::check {

class UserDataDialog final : public QDialog {
 public:
  UserDataDialog(const Provider& provider, const probe::session::Account& current, QWidget* parent);
  // The data to log in with, once OK took them.
  const std::optional<probe::session::Account>& Account() const { return account_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Check();
  void SelectBetweenAffixes();

  const Provider& provider_;
  QLineEdit* user_;
  QLineEdit* password_;
  std::optional<probe::session::Account> account_;
};

}  // namespace ratimo::check

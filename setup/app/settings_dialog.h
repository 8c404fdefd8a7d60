// The dialog "Orvel Ratimo" of a preparation: product, single or several PCs, router, symmetric
// line. It only shows what the form's rules (setup/core/settings_form.h) decide.
#pragma once
#include <QDialog>

#include "setup/core/settings_form.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QWidget;

namespace ratimo::setup {

class SettingsDialog : public QDialog {
 public:
  explicit SettingsDialog(const ConnectionSettings& current);
  ConnectionSettings Settings() const { return SettingsOf(form_); }

 private:
  void Show();

  SettingsForm form_;
  QComboBox* product_;
  QWidget* environment_;
  QRadioButton* single_;
  QRadioButton* several_;
  QRadioButton* withoutRouter_;
  QRadioButton* withRouter_;
  QCheckBox* symmetric_;
  QPushButton* next_;
};

}  // namespace ratimo::setup

/*
 * Each call shows a modal Qt dialog titled with the caption and blocks in exec until it is closed.
 * The button texts come from the program's own text table.
 */
#include "setup/app/qt_dialogs.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "setup/app/settings_dialog.h"
#include "setup/core/texts.h"

namespace ratimo::setup {

bool QtDialogs::Ask(const std::string& question) {
  QMessageBox box(QMessageBox::Question, caption_, QString::fromStdString(question));
  // The buttons in the program's own language, whatever translations Qt finds.
  QPushButton* yes = box.addButton(QString::fromStdString(Text(kTextYesButton)), QMessageBox::YesRole);
  box.addButton(QString::fromStdString(Text(kTextNoButton)), QMessageBox::NoRole);
  // Yes is the default, so Enter confirms.
  box.setDefaultButton(yes);
  box.exec();
  // Closing the box without pressing a button counts as No, because only the Yes button returns
  // true.
  return box.clickedButton() == yes;
}

std::string QtDialogs::AskText(const std::string& prompt, const std::string& proposal) {
  QInputDialog dialog;
  dialog.setWindowTitle(caption_);
  dialog.setLabelText(QString::fromStdString(prompt));
  dialog.setTextValue(QString::fromStdString(proposal));
  dialog.setCancelButtonText(QString::fromStdString(Text(kTextCancelButton)));
  // Cancelling returns the proposal unchanged, not an empty string.
  return dialog.exec() == QDialog::Accepted ? dialog.textValue().toStdString() : proposal;
}

std::optional<ConnectionSettings> QtDialogs::AskSettings(const ConnectionSettings& current) {
  SettingsDialog dialog(current);
  // nullopt means the dialog was cancelled.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Settings();
}

void QtDialogs::Notice(const std::string& text) {
  QMessageBox::information(nullptr, caption_, QString::fromStdString(text));
}

void QtDialogs::Warning(const std::string& text) {
  QMessageBox::warning(nullptr, caption_, QString::fromStdString(text));
}

}  // namespace ratimo::setup

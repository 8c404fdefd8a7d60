#include "setup/app/qt_dialogs.h"

#include <QInputDialog>
#include <QMessageBox>

namespace ratimo::setup {

bool QtDialogs::Ask(const std::string& question) {
  return QMessageBox::question(nullptr, caption_, QString::fromStdString(question), QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::Yes) == QMessageBox::Yes;
}

std::string QtDialogs::AskText(const std::string& prompt, const std::string& proposal) {
  bool ok = false;
  const QString text = QInputDialog::getText(nullptr, caption_, QString::fromStdString(prompt), QLineEdit::Normal,
                                             QString::fromStdString(proposal), &ok);
  return ok ? text.toStdString() : proposal;
}

void QtDialogs::Notice(const std::string& text) {
  QMessageBox::information(nullptr, caption_, QString::fromStdString(text));
}

void QtDialogs::Warning(const std::string& text) {
  QMessageBox::warning(nullptr, caption_, QString::fromStdString(text));
}

}  // namespace ratimo::setup

#include "ui/error_box.h"

#include <QMessageBox>

namespace ratimo::ui {

// Opens a non-modal critical box with one OK button that deletes itself when closed, so the caller
// keeps running.
void ShowErrorBox(const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Orvel Ratimo"), text, QMessageBox::Ok);
  box->setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { min-width: 500px; }"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

}  // namespace ratimo::ui

// The decisive result code of a failed run, large enough to read out to the hotline, with its
// message and the advice for it.
#pragma once
#include <QDialog>

namespace ratimo::check {

class ErrorCodeDialog final : public QDialog {
 public:
  ErrorCodeDialog(const QString& code, const QString& error, const QString& advice, QWidget* parent);
};

}  // namespace ratimo::check

/*
 * Builds a fixed dialog showing "Fehler:" with the code in large bold Arial. Below come the error
 * text, the advice and the hotline line as wrapping, selectable labels, and one OK button that
 * accepts. Its width is held between 480 and 560 pixels.
 */
#include "check/app/error_code_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "check/app/umlaut_room.h"

namespace ratimo::check {
namespace {

QLabel* Text(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  // Selectable, so the user can copy the text.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

ErrorCodeDialog::ErrorCodeDialog(const QString& code, const QString& error, const QString& advice, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Fehlercode"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 16, 18, 12);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Fehler:")), 0, Qt::AlignVCenter);
  auto* codeLabel = new QLabel(code);
  QFont large(QStringLiteral("Arial"));
  // Pixel size rather than points, so the code's size does not follow the screen's DPI.
  large.setPixelSize(26);
  large.setBold(true);
  codeLabel->setFont(large);
  codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  top->addSpacing(12);
  top->addWidget(codeLabel, 1);
  layout->addLayout(top);
  layout->addSpacing(6);
  layout->addWidget(Text(error));
  layout->addSpacing(6);
  layout->addWidget(Text(advice));
  layout->addSpacing(10);
  layout->addWidget(Text(QStringLiteral("Beim Kontakt mit der Hotline bitte diesen Fehlercode angeben.")));
  auto* buttons = new QDialogButtonBox;
  // OK is the default button, and accepted closes the dialog.
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  MakeRoomForCapitalUmlauts(*this);
  setMinimumWidth(480);
  setMaximumWidth(560);
}

}  // namespace ratimo::check

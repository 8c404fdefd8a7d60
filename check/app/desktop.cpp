#include "check/app/desktop.h"

#include <QProcess>
#include <QPushButton>

#include "check/app/umlaut_room.h"

namespace ratimo::check {

bool AskYesNo(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
  QMessageBox box(icon, kAppTitle, text, QMessageBox::NoButton, parent);
  QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
  box.setDefaultButton(box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole));
  MakeRoomForCapitalUmlauts(box);
  box.exec();
  return box.clickedButton() == yes;
}

void Inform(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, kAppTitle, text, QMessageBox::NoButton, parent);
  box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  MakeRoomForCapitalUmlauts(box);
  box.exec();
}

void OpenOnDesktop(const std::filesystem::path& file) {
  QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(file.string())});
}

}  // namespace ratimo::check

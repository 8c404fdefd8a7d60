/*
 * Shows modal message boxes on a given parent and opens files with xdg-open. Each box gets German
 * buttons added by hand and MakeRoomForCapitalUmlauts before exec. The answer is read by comparing
 * clickedButton with the Yes button.
 */
#include "check/app/desktop.h"

#include <QProcess>
#include <QPushButton>

#include "check/app/umlaut_room.h"
#include "check/core/update_check.h"

namespace ratimo::check {

bool AskYesNo(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
  QMessageBox box(icon, kAppTitle, text, QMessageBox::NoButton, parent);
  QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
  // No is the default; any way of closing other than Yes makes clickedButton differ from yes,
  // giving false.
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

bool AskUpdate(QWidget* parent, int kind, const std::string& question, const std::string& notes) {
  // Only UpdateKind::Wizard gets "Updatehinweis" as its title; every other kind gets the product
  // title.
  QMessageBox hint(QMessageBox::Question,
                   kind == static_cast<int>(UpdateKind::Wizard) ? QStringLiteral("Updatehinweis")
                                                                : QStringLiteral("Orvel Ratimo Update Hinweis"),
                   QString::fromStdString(notes.empty() ? question : notes + "\n\n" + question), QMessageBox::NoButton,
                   parent);
  QPushButton* yes = hint.addButton(QStringLiteral("&Ja"), QMessageBox::AcceptRole);
  hint.addButton(QStringLiteral("&Nein"), QMessageBox::RejectRole);
  MakeRoomForCapitalUmlauts(hint);
  hint.exec();
  return hint.clickedButton() == yes;
}

void WarnUpdate(QWidget* parent, const std::string& message) {
  QMessageBox note(QMessageBox::Warning, QStringLiteral("Orvel Ratimo"), QString::fromStdString(message),
                   QMessageBox::NoButton, parent);
  note.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  MakeRoomForCapitalUmlauts(note);
  note.exec();
}

void OpenOnDesktop(const std::filesystem::path& file) {
  // Detached, so the wizard does not wait for the opened program.
  QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(file.string())});
}

}  // namespace ratimo::check

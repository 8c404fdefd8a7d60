// What the wizard asks of the desktop: questions and notes in German, and files opened in the
// user's own programs.
#pragma once
#include <QMessageBox>
#include <QString>
#include <filesystem>

namespace ratimo::check {

inline const QString kAppTitle = QStringLiteral("Orvel Installations- und Funktionstest");

// Yes/No with German buttons; true for Yes.
bool AskYesNo(QWidget* parent, const QString& text, QMessageBox::Icon icon = QMessageBox::Question);
void Inform(QWidget* parent, const QString& text);
// Opens the file as the desktop would on a double click (xdg-open), without waiting for it.
void OpenOnDesktop(const std::filesystem::path& file);

}  // namespace ratimo::check

// What the wizard asks of the desktop: questions and notes in German, and files opened in the
// user's own programs.
#pragma once
#include <QMessageBox>
#include <QString>
#include <filesystem>
#include <string>

namespace ratimo::check {

inline const QString kAppTitle = QStringLiteral("Orvel Installations- und Funktionstest");

// Yes/No with German buttons; true for Yes.
bool AskYesNo(QWidget* parent, const QString& text, QMessageBox::Icon icon = QMessageBox::Question);
void Inform(QWidget* parent, const QString& text);
// The update hint for the compared product of check `kind`, with its release notes; true for Yes.
bool AskUpdate(QWidget* parent, int kind, const std::string& question, const std::string& notes);
// A note of the update's check or download, with the updater's title.
void WarnUpdate(QWidget* parent, const std::string& message);
// Opens the file as the desktop would on a double click (xdg-open), without waiting for it.
void OpenOnDesktop(const std::filesystem::path& file);

}  // namespace ratimo::check

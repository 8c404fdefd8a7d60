/*
 * Runs the update-only path as a program, with a terminal host or a window host that both hand the
 * same Qt fetcher to RunUpdateOnly. Each host is a set of callbacks: the update question, a
 * message, a progress line and opening the downloaded program. The window host creates its
 * progress dialog on the first progress line and drops it before a warning or opening the program.
 * The terminal host only remembers the last progress line, which is printed once after the run
 * returns.
 */
#include "check/app/update_only.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <cstdio>
#include <memory>

#include "check/app/desktop.h"
#include "check/app/update_fetcher.h"
#include "check/core/update_check.h"
#include "platform/registry/registry.h"

namespace ratimo::check {
namespace {

const QString kUpdateTitle = QStringLiteral("Orvel Ratimo");

}  // namespace

UpdateOnlyHost TerminalHost(IUpdateFetcher& fetcher, std::string& lastProgress) {
  return {fetcher,
          [](int, const std::string& question, const std::string& notes) {
            if (!notes.empty()) std::printf("%s\n", notes.c_str());
            // The terminal cannot ask, so the question is printed with its answer and true is
            // returned.
            std::printf("%s Ja\n", question.c_str());
            return true;
          },
          [](const std::string& message) { std::printf("%s\n", message.c_str()); },
          [&lastProgress](const std::string& line) { lastProgress = line; },
          [](const std::filesystem::path& program) {
            std::printf("Das Update-Programm \"%s\" wird gestartet.\n", program.c_str());
            OpenOnDesktop(program);
          }};
}

namespace {

// `progress` belongs to the caller, so the dialog outlives this function and the lambdas that
// capture it by reference.
UpdateOnlyHost WindowHost(IUpdateFetcher& fetcher, std::unique_ptr<QProgressDialog>& progress) {
  return {fetcher,
          [](int kind, const std::string& question, const std::string& notes) {
            return AskUpdate(nullptr, kind, question, notes);
          },
          [&progress](const std::string& message) {
            // The progress dialog is closed first so the warning does not sit behind it.
            progress.reset();
            WarnUpdate(nullptr, message);
          },
          [&progress](const std::string& line) {
            if (!progress) {
              // A range of 0 to 0 makes a busy indicator, a null cancel text gives no cancel
              // button, and a minimum duration of 0 shows it at once.
              progress = std::make_unique<QProgressDialog>(QString(), QString(), 0, 0);
              progress->setWindowTitle(kUpdateTitle);
              progress->setMinimumDuration(0);
            }
            progress->setLabelText(QStringLiteral("Download der Datei:\n") + QString::fromStdString(line));
          },
          [&progress](const std::filesystem::path& program) {
            progress.reset();
            OpenOnDesktop(program);
          }};
}

}  // namespace

int RunUpdateOnlyProgram(int argc, char** argv, int kind, bool windows) {
  // Widgets need a QApplication; the terminal run only needs the core application.
  std::unique_ptr<QCoreApplication> app;
  if (windows)
    app = std::make_unique<QApplication>(argc, argv);
  else
    app = std::make_unique<QCoreApplication>(argc, argv);
  auto registry = Registry::OpenDefault();
  const WizardSettings settings = ReadWizardSettings(*registry);
  QtUpdateFetcher fetcher;
  if (windows) {
    // Declared here so the dialog lives as long as RunUpdateOnly, which uses the host's lambdas.
    std::unique_ptr<QProgressDialog> progress;
    return RunUpdateOnly(kind, settings, *registry, WindowHost(fetcher, progress));
  }
  std::string lastProgress;
  const int status = RunUpdateOnly(kind, settings, *registry, TerminalHost(fetcher, lastProgress));
  // Only the final progress line reaches the terminal, not one line per chunk.
  if (!lastProgress.empty()) std::printf("%s\n", lastProgress.c_str());
  return status;
}

}  // namespace ratimo::check

// The hidden main frame: the tray icon with its menu and tooltip, the displays, message boxes
// and the options sheet, as the frame's rules ask for them.
#pragma once
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

#include "common/ratimo_client.h"
#include "platform/clock.h"
#include "platform/registry/registry.h"
#include "service/program/qt_event_loop.h"
#include "ui/compact_window.h"
#include "ui/core/update_check.h"
#include "ui/core/wizard_command.h"
#include "ui/core/failed_dial.h"
#include "ui/core/frame_logic.h"
#include "ui/core/profile_store.h"
#include "ui/help_window.h"
#include "ui/options_sheet.h"
#include "ui/rate_bar.h"
#include "ui/update_download.h"

namespace ratimo::ui {

class MainFrame final : public QObject, public IFrameView {
 public:
  // `ownsProfile`: this instance holds the one-per-user marker and writes the profile.
  MainFrame(std::unique_ptr<Registry> registry, bool ownsProfile);
  ~MainFrame() override;

  void Start(bool openOptions);
  // A command from a later instance.
  void Command(const QString& command);

  void SetTooltip(const std::string& text) override;
  void ShowDisplay(Display display) override;
  void UpdateDisplay(const DisplayValues& values) override;
  void ShowError(const std::string& text) override;
  void OpenOptions(std::int32_t page) override;
  void ShowTestResult(bool passed) override;
  void ResetTestResult() override;
  void AskFullTest() override;
  void OnlineChanged(bool online) override;
  void OpenPage(const std::filesystem::path& page) override;
  void Diagnostic(const std::string& line) override;
  void TrimMemory() override;

 private:
  void BuildTrayMenu();
  void ShowCompactMenu(QPoint at);
  void ShowBarMenu(QPoint at);
  void DestroyDisplays();
  void Quit();
  bool WizardAvailable() const;
  void StartWizard();
  void StartProgram(const WizardCommand& command);
  void OnRasError();
  void ShowFailedDialDialog(bool wizardRunning);
  void ApplyOptions(const UiProfile& edited, bool scaleReset, bool startSwitchedOff);
  void SaveProfile();
  void SyncAutostart();
  void OfferDesktopShortcut();
  void PromptRestart();
  void AskClearLog();
  void ShowHelp(int topic);
  void AutomaticUpdateCheck();
  void ManualUpdateCheck();
  // Starts a download; `done` gets the description's verdict or the failure's text.
  bool CheckForUpdate(std::function<void(const UpdateDownloadResult&, const UpdateFinding&)> done);
  void StartUpdate();

  std::unique_ptr<Registry> registry_;
  ProfileStore store_;
  UiProfile profile_;
  bool ownsProfile_;
  QtEventLoop loop_;
  SystemClock clock_;
  RatimoClient client_;
  FrameLogic frame_;
  QSystemTrayIcon tray_;
  QMenu trayMenu_;
  QAction* displayAction_ = nullptr;
  QAction* optionsAction_ = nullptr;
  std::unique_ptr<CompactWindow> compact_;
  std::unique_ptr<RateBar> bar_;
  QPointer<OptionsSheet> sheet_;
  QString tooltip_;
  FailedDialRule failedDial_;
  QPointer<QDialog> failedDialDialog_;
  QPointer<HelpWindow> help_;
  bool restartNeeded_ = false;
  int appliesRunning_ = 0;
  bool sheetFinished_ = false;  // closed with OK or Cancel while an apply was running
  UpdateDownload update_;
};

}  // namespace ratimo::ui

/*
 * Ties the desktop front end together: the registry, the stored profile, a service client on the
 * system bus and the FrameLogic that drives them. Service callbacks go to frame_, which calls back
 * into this class as its view to show displays, tooltips, errors and the options sheet. Tray and
 * display menus turn user actions into frame_ commands. Option applies, the restart question and
 * update checks run without blocking, so their results return through callbacks and counters kept
 * here. Start must follow construction.
 */
#include "ui/main_frame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <malloc.h>

#include "common/network_mode.h"
#include "platform/desktop_entry.h"
#include "platform/paths.h"
#include "ui/core/help_topics.h"
#include "ui/core/program_version.h"
#include "ui/error_box.h"
#include "ui/failed_dial_dialog.h"
#include "ui/painting.h"

namespace ratimo::ui {
namespace {

// The wizard's instance, as it names itself on the session bus.
const char* const kWizardBusName = "OrvelCheck.Wizard_1a20038a_b900_4c12_8182_e639dfde8cb9";
constexpr const char* kShortcutName = "Orvel Ratimo.desktop";
// The automatic update check, once, this long after the start.
constexpr int kUpdateCheckDelayMs = 60000;

std::filesystem::path OwnFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

std::filesystem::path OwnProgram() { return QCoreApplication::applicationFilePath().toStdString(); }

std::filesystem::path DesktopFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
}

// A box that does not hold up the frame: `answered` runs with the button pressed.
void Ask(QMessageBox::Icon icon, const QString& text, std::function<void(bool yes)> answered) {
  auto* box = new QMessageBox(icon, QStringLiteral("Orvel Ratimo"), text, QMessageBox::Yes | QMessageBox::No);
  box->button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
  box->button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The lambda owns the callback and goes with the box, which deletes itself on close. Any close
  // other than Yes, Escape included, answers no.
  QObject::connect(box, &QMessageBox::finished, box, [box, answered = std::move(answered)](int) {
    answered(box->clickedButton() == box->button(QMessageBox::Yes));
  });
  // open() returns immediately, unlike exec(), so the caller's event handling goes on while the
  // box waits.
  box->open();
}

void Inform(const QString& text) {
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Orvel Ratimo"), text, QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

}  // namespace

// Members are built in declaration order, and this list relies on it: store_ reads registry_,
// profile_ is loaded from store_, and frame_ takes the loop, client and profile made before it.
MainFrame::MainFrame(std::unique_ptr<Registry> registry, bool ownsProfile)
    : registry_(std::move(registry)),
      store_(*registry_),
      profile_(store_.LoadProfile()),
      ownsProfile_(ownsProfile),
      client_(QDBusConnection::systemBus(),
              {[this](std::int32_t connected, std::int32_t count) { frame_.OnRasNotify(connected, count); },
               [this](std::int32_t) { OnRasError(); },
               [this](std::int32_t mode) { frame_.OnModeChanged(mode); },
               [this](bool present) { frame_.OnServiceOwner(present); }}),
      frame_(loop_, client_, *this, profile_) {
  tray_.setIcon(GlyphIcon(Glyph::Logo, 22));
  BuildTrayMenu();
  connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Until the service is connected the icon does not react.
    if (!frame_.started()) return;
    if (reason == QSystemTrayIcon::Context) trayMenu_.popup(QCursor::pos());
    else if (reason == QSystemTrayIcon::DoubleClick) frame_.OpenOptionsCommand();
  });
  tray_.show();
  // A new screen size moves the docked bar to the new edge.
  connect(QGuiApplication::primaryScreen(), &QScreen::geometryChanged, this, [this] {
    if (bar_) bar_->ApplyState();
  });
}

MainFrame::~MainFrame() {
  // frame_ is stopped before the help window is deleted. Only a frame built with ownsProfile
  // writes the profile back.
  frame_.Stop();
  delete help_;
  if (ownsProfile_) SaveProfile();
}

void MainFrame::SaveProfile() {
  // Every save also brings the autostart entry in line with profile_.startWithSystem.
  store_.SaveProfile(profile_);
  SyncAutostart();
}

// Starting with the session is the user's own autostart entry, present exactly while the
// profile says so.
void MainFrame::SyncAutostart() {
  const auto entry = RatmonUserAutostartEntry();
  int error = 0;
  if (profile_.startWithSystem) {
    // The entry is rewritten only when its command is not exactly this program's path, for example
    // after the program has moved.
    if (DesktopEntryCommand(entry) != std::vector<std::string>{OwnProgram().string()})
      error = WriteDesktopEntry(entry, RatmonDesktopEntry(OwnProgram(), true));
  } else if (std::filesystem::exists(entry) || std::filesystem::exists(RatmonAutostartEntry(SystemRoot()))) {
    // The user's hidden entry keeps the machine's entry of the same name from starting it.
    error = WriteDesktopEntry(entry, HiddenDesktopEntry());
  }
  // error holds an errno-style code, 0 when nothing was written or the write worked. Failures are
  // only logged.
  if (error) Diagnostic("autostart " + entry.string() + ": " + std::strerror(error));
}

void MainFrame::Start(bool openOptions) {
  double uptimeSeconds = 0;
  // The first number in /proc/uptime is the seconds since boot: 123.45 becomes 123450 ms. An
  // unreadable file counts as 0.
  if (std::FILE* file = std::fopen("/proc/uptime", "r")) {
    if (std::fscanf(file, "%lf", &uptimeSeconds) != 1) uptimeSeconds = 0;
    std::fclose(file);
  }
  frame_.Start(static_cast<std::int64_t>(uptimeSeconds * 1000), openOptions);
  QTimer::singleShot(kUpdateCheckDelayMs, this, [this] { AutomaticUpdateCheck(); });
}

void MainFrame::Command(const QString& command) {
  // Only "options" acts, and only once frame_ has started; "show" and anything else are ignored.
  if (command == QLatin1String("options") && frame_.started()) frame_.OpenOptionsCommand();
}

void MainFrame::BuildTrayMenu() {
  // Options is shown bold as the menu's main entry, the same one a double click on the icon runs.
  optionsAction_ = trayMenu_.addAction(QStringLiteral("&Einstellungen"), this, [this] { frame_.OpenOptionsCommand(); });
  QFont bold = optionsAction_->font();
  bold.setBold(true);
  optionsAction_->setFont(bold);
  trayMenu_.addAction(QStringLiteral("Installations- und &Funktionstest"), this, [this] { StartWizard(); });
  displayAction_ = trayMenu_.addAction(QStringLiteral("&Anzeige"), this, [this] { frame_.ToggleDisplay(); });
  displayAction_->setCheckable(true);
  trayMenu_.addAction(QStringLiteral("&Volumenzähler anzeigen"), this, [this] { frame_.ShowVolumeLog(UserDataDir()); });
  trayMenu_.addAction(QStringLiteral("&Hilfe"), this, [this] { ShowHelp(kHelpOverview); });
  trayMenu_.addAction(QStringLiteral("&Info..."), this, [] {
    QMessageBox::about(nullptr, QStringLiteral("Info über Orvel Ratimo"),
                       QStringLiteral("Orvel Ratimo\nDurchsatzanzeige für den Orvel DSL-Anschluss"));
  });
  trayMenu_.addSeparator();
  trayMenu_.addAction(QStringLiteral("&Beenden"), this, [this] { Quit(); });
  // The state is refreshed each time the menu opens: the display check mirrors frame_, and Options
  // is disabled while a sheet is already open.
  connect(&trayMenu_, &QMenu::aboutToShow, this, [this] {
    displayAction_->setChecked(frame_.DisplayChecked());
    optionsAction_->setEnabled(!sheet_);
  });
}

bool MainFrame::WizardAvailable() const {
  // This uses the same lookup as StartWizard, so the options sheet offers the wizard only when
  // starting it can find a command.
  return WizardCommandFor(*registry_, profile_.product, OwnFolder()).has_value();
}

void MainFrame::StartWizard() {
  const auto command = WizardCommandFor(*registry_, profile_.product, OwnFolder());
  if (!command) return ShowErrorBox(QString::fromStdString(WizardMissingText(profile_.product)));
  StartProgram(*command);
}

// Started from its argument vector: nothing of the registry's text reaches a shell.
void MainFrame::StartProgram(const WizardCommand& command) {
  QStringList arguments;
  for (const auto& argument : command.arguments) arguments << QString::fromStdString(argument);
  // A program that cannot be started gets the same text as a missing wizard.
  if (!QProcess::startDetached(QString::fromStdString(command.program), arguments))
    ShowErrorBox(QString::fromStdString(WizardMissingText(profile_.product)));
}

void MainFrame::OnRasError() {
  // Whether the wizard runs is asked on the session bus without waiting for the answer.
  QDBusConnection session = QDBusConnection::sessionBus();
  // Without a session bus, the wizard is taken as not running.
  if (!session.isConnected() || !session.interface()) return ShowFailedDialDialog(false);
  auto* watcher = new QDBusPendingCallWatcher(session.interface()->asyncCall(QStringLiteral("NameHasOwner"),
                                                                             QString::fromLatin1(kWizardBusName)),
                                              this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
    watcher->deleteLater();
    QDBusPendingReply<bool> reply = *watcher;
    // An error reply counts as no wizard. The watcher is deleted later because this slot runs
    // inside its own signal.
    ShowFailedDialDialog(!reply.isError() && reply.value());
  });
}

void MainFrame::ShowFailedDialDialog(bool wizardRunning) {
  // failedDial_ decides from the monotonic time, whether a dialog is already up and whether the
  // wizard runs; when it refuses, nothing is shown.
  if (!failedDial_.Show(clock_.MonotonicMs(), failedDialDialog_ != nullptr, wizardRunning)) return;
  auto* dialog = new FailedDialDialog([this] { StartWizard(); });
  failedDialDialog_ = dialog;
  // The dialog is raised and activated so it comes forward over other windows.
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

void MainFrame::ShowCompactMenu(QPoint at) {
  QMenu menu;
  // menu.exec blocks until a choice is made. Each toggle changes the flag through frame_ and then
  // copies profile_.displayFlags onto the open window.
  QAction* onTop = menu.addAction(QStringLiteral("&Immer im Vordergrund"), this, [this] {
    frame_.ToggleCompactOnTop();
    if (compact_) compact_->SetOnTop(profile_.displayFlags & kCompactOnTop);
  });
  onTop->setCheckable(true);
  onTop->setChecked(profile_.displayFlags & kCompactOnTop);
  QAction* graph = menu.addAction(QStringLiteral("&Verlaufsgrafik anzeigen"), this, [this] {
    frame_.ToggleGraph();
    if (compact_) compact_->SetGraph(profile_.displayFlags & kCompactGraph);
  });
  graph->setCheckable(true);
  graph->setChecked(profile_.displayFlags & kCompactGraph);
  // This entry is disabled while an options sheet is open, as in the tray menu.
  menu.addAction(QStringLiteral("&Einstellungen"), this, [this] { frame_.OpenOptionsCommand(); })->setEnabled(!sheet_);
  menu.addSeparator();
  menu.addAction(QStringLiteral("Installations- und &Funktionstest"), this, [this] { StartWizard(); });
  menu.addAction(QStringLiteral("&Schließen"), this, [this] { frame_.CloseDisplay(true); });
  menu.exec(at);
}

void MainFrame::ShowBarMenu(QPoint at) {
  QMenu menu;
  // The bar keeps its own on-top and auto-hide state, so these checks read the bar rather than
  // profile_.
  QAction* onTop = menu.addAction(QStringLiteral("&Immer im Vordergrund"), this, [this] { if (bar_) bar_->ToggleOnTop(); });
  onTop->setCheckable(true);
  onTop->setChecked(bar_ && bar_->alwaysOnTop());
  QAction* autoHide = menu.addAction(QStringLiteral("&Automatisch im Hintergrund"), this, [this] { if (bar_) bar_->ToggleAutoHide(); });
  autoHide->setCheckable(true);
  autoHide->setChecked(bar_ && bar_->autoHide());
  menu.addAction(QStringLiteral("&Einstellungen"), this, [this] { frame_.OpenOptionsCommand(); })->setEnabled(!sheet_);
  menu.addAction(QStringLiteral("Installations- und &Funktionstest"), this, [this] { StartWizard(); });
  menu.addSeparator();
  menu.addAction(QStringLiteral("&Schließen"), this, [this] { frame_.CloseDisplay(true); });
  menu.exec(at);
}

void MainFrame::DestroyDisplays() {
  // A hidden or minimised window does not overwrite the stored place.
  if (compact_ && compact_->isVisible() && !compact_->isMinimized())
    store_.SaveCompactPlace(compact_->x(), compact_->y());
  // Later, not now: the call may come from one of the display's own buttons or menus.
  for (QWidget* display : {static_cast<QWidget*>(compact_.release()), static_cast<QWidget*>(bar_.release())}) {
    if (!display) continue;
    // release() empties the members at once so new displays can be made, and hide() takes the
    // window off screen before its deferred deletion.
    display->hide();
    display->deleteLater();
  }
}

void MainFrame::ShowDisplay(Display display) {
  // At most one display exists. Both are removed before the requested one is made, and a Display
  // value other than Compact or Bar leaves none.
  DestroyDisplays();
  if (display == Display::Compact) {
    compact_ = std::make_unique<CompactWindow>(
        frame_.history(), DisplayActions{[this] { frame_.RunConnectionTest(); },
                                                 [this] { frame_.ToggleDisplayKind(); },
                                                 [this](QPoint at) { ShowCompactMenu(at); }});
    compact_->SetOnTop(profile_.displayFlags & kCompactOnTop);
    compact_->SetGraph(profile_.displayFlags & kCompactGraph);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Above the corner where tray hosts usually sit.
    QPoint place = screen.bottomRight() - QPoint(compact_->width() + 24, compact_->height() + 48);
    if (auto stored = store_.LoadCompactPlace()) {
      // A stored place stays on the screen even if the screen got smaller.
      place = {std::clamp(stored->first, screen.left(), screen.right() - compact_->width()),
               std::clamp(stored->second, screen.top(), screen.bottom() - compact_->height())};
    }
    compact_->move(place);
    // The latest values show at once instead of waiting for the next update.
    compact_->Show(frame_.shown());
    compact_->show();
  } else if (display == Display::Bar) {
    bar_ = std::make_unique<RateBar>(store_, loop_, clock_,
                                     DisplayActions{[this] { frame_.RunConnectionTest(); },
                                                      [this] { frame_.ToggleDisplayKind(); },
                                                      [this](QPoint at) { ShowBarMenu(at); }});
    bar_->Show(frame_.shown());
  }
}

void MainFrame::UpdateDisplay(const DisplayValues& values) {
  if (compact_) compact_->Show(values);
  // Both displays are fed, though ShowDisplay keeps at most one alive.
  if (bar_) bar_->Show(values);
}

void MainFrame::SetTooltip(const std::string& text) {
  const QString tooltip = QString::fromStdString(text);
  // Unchanged text is not set on the tray icon again.
  if (tooltip == tooltip_) return;
  tooltip_ = tooltip;
  tray_.setToolTip(tooltip);
}

void MainFrame::ShowError(const std::string& text) { ShowErrorBox(QString::fromStdString(text)); }

void MainFrame::OpenOptions(std::int32_t page) {
  if (!sheet_) {
    // The page is clamped (-1 becomes 0) and stored in the profile. A sheet that is already open
    // keeps its page and is only brought forward.
    profile_.optionsPage = std::clamp(page, 0, kOptionsPages - 1);
    SheetActions actions;
    actions.pageChanged = [this](int index) { profile_.optionsPage = index; };
    actions.apply = [this](const UiProfile& edited, bool scaleReset, bool startSwitchedOff) {
      ApplyOptions(edited, scaleReset, startSwitchedOff);
    };
    actions.finished = [this] {
      // OK's apply may still be on its way through the service: the restart is asked after it.
      if (appliesRunning_ > 0) sheetFinished_ = true;
      else PromptRestart();
    };
    actions.showLog = [this] { frame_.ShowVolumeLog(UserDataDir()); };
    actions.clearLog = [this] { AskClearLog(); };
    actions.startWizard = [this] { StartWizard(); };
    actions.checkUpdate = [this] { ManualUpdateCheck(); };
    actions.help = [this](int topic) { ShowHelp(topic); };
    actions.readAdapters = [this](std::int32_t mode, std::function<void(std::vector<AdapterItem>)> done) {
      frame_.ReadAdapters(mode, std::move(done));
    };
    // The sheet is built from the profile, line settings, version, online state and wizard
    // availability as they are at opening time. Later changes reach it only through SetOnline and
    // SetUpdateRunning.
    sheet_ = new OptionsSheet({profile_, frame_.lineConfig(), LoadProgramVersion(*registry_), frame_.online(),
                               WizardAvailable()},
                              std::move(actions));
    sheet_->SetUpdateRunning(update_.running());
  }
  sheet_->show();
  sheet_->raise();
  sheet_->activateWindow();
}

void MainFrame::ApplyOptions(const UiProfile& edited, bool scaleReset, bool startSwitchedOff) {
  // The edited profile replaces the live one and is saved before frame_ passes it to the service.
  profile_ = edited;
  SaveProfile();
  if (startSwitchedOff) OfferDesktopShortcut();
  // appliesRunning_ counts applies still with the service, and restartNeeded_ stays set once any
  // apply asks for a restart. For example: OK applies (count 1), the sheet closes (sheetFinished_
  // set), the reply arrives (count 0), and only then does PromptRestart run.
  ++appliesRunning_;
  frame_.ApplyOptions(scaleReset, [this](bool restart) {
    --appliesRunning_;
    restartNeeded_ = restartNeeded_ || restart;
    if (appliesRunning_ == 0 && sheetFinished_) {
      sheetFinished_ = false;
      PromptRestart();
    }
  });
}

// Without the start at login, a shortcut on the desktop starts the program by hand.
void MainFrame::OfferDesktopShortcut() {
  const auto shortcut = DesktopFolder() / kShortcutName;
  // Nothing is offered when a desktop shortcut already starts exactly this program.
  if (DesktopEntryCommand(shortcut) == std::vector<std::string>{OwnProgram().string()}) return;
  Ask(QMessageBox::Question,
      QStringLiteral("Soll für den manuellen Start eine Verknüpfung auf dem Desktop angelegt werden ?"),
      [this, shortcut](bool yes) {
        if (!yes) return;
        if (const int error = WriteDesktopEntry(shortcut, RatmonDesktopEntry(OwnProgram(), false)))
          ShowErrorBox(QStringLiteral("Die Verknüpfung %1 kann nicht angelegt werden: %2")
                           .arg(QString::fromStdString(shortcut.string()), QString::fromLocal8Bit(std::strerror(error))));
      });
}

// A changed optimisation takes effect at the next start of the machine: offered through
// logind where it may restart it, otherwise only said.
void MainFrame::PromptRestart() {
  if (!restartNeeded_) return;
  // The flag is cleared first, so one restart need leads to one question.
  restartNeeded_ = false;
  const QString later = QStringLiteral("Die Änderungen werden erst nach dem Neustart des Computers wirksam.");
  // Asked without waiting: where logind does not run, the call fails and only the note shows.
  auto* watcher = new QDBusPendingCallWatcher(
      QDBusConnection::systemBus().asyncCall(QDBusMessage::createMethodCall(
          QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
          QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("CanReboot"))),
      this);
  // later is captured by value because this runs after PromptRestart has returned.
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [later, watcher] {
    watcher->deleteLater();
    QDBusPendingReply<QString> can = *watcher;
    // logind answers CanReboot with a string. Only "yes" or "challenge" lead to the reboot
    // question; anything else, or a failed call, shows the note alone.
    if (can.isError() || (can.value() != QLatin1String("yes") && can.value() != QLatin1String("challenge")))
      return Inform(later);
    Ask(QMessageBox::Question, later + QStringLiteral("\n\nSoll der Computer jetzt neu gestartet werden?"), [](bool yes) {
      if (!yes) return;
      QDBusMessage reboot = QDBusMessage::createMethodCall(
          QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
          QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Reboot"));
      // The boolean is logind's interactive flag, which lets it ask the user for authorisation.
      reboot << true;
      QDBusConnection::systemBus().asyncCall(reboot);
    });
  });
}

void MainFrame::AskClearLog() {
  Ask(QMessageBox::Question, QStringLiteral("Sollen die Verbindungsdaten wirklich gelöscht werden ?"), [this](bool yes) {
    if (yes) frame_.ClearLog();
  });
}

void MainFrame::ShowHelp(int topic) {
  // One help window is made and reused; each call switches its topic and brings it forward.
  if (!help_) help_ = new HelpWindow;
  help_->ShowTopic(topic);
  help_->show();
  help_->raise();
  help_->activateWindow();
}

bool MainFrame::CheckForUpdate(std::function<void(const UpdateDownloadResult&, const UpdateFinding&)> done) {
  // The address is read from the machine values on every check, so a changed value takes effect on
  // the next one.
  const std::string address = UpdateAddress(store_.LoadMachineValues());
  // Where the wizard's update run looks for it.
  const bool started = update_.Start(address, UserCacheDir() / "downloads" / UpdateFileName(address),
                                     [this, done = std::move(done)](const UpdateDownloadResult& result) {
                                       // The sheet may have opened or closed since the check
                                       // started, so sheet_ is tested again here.
                                       if (sheet_) sheet_->SetUpdateRunning(false);
                                       UpdateFinding finding;
                                       if (result.ok) {
                                         finding = EvaluateUpdate(result.body, LoadProgramVersion(*registry_).build);
                                         // The next check is due only after a description that holds.
                                         if (finding.valid)
                                           if (auto now = DayCount(clock_.WallSeconds()))
                                             SaveNextUpdate(*registry_, *now + store_.LoadMachineValues().updateInterval);
                                       }
                                       done(result, finding);
                                     });
  // Only a check that started marks the sheet as busy.
  if (started && sheet_) sheet_->SetUpdateRunning(true);
  return started;
}

void MainFrame::AutomaticUpdateCheck() {
  if (!profile_.autoUpdate) return;
  const auto now = DayCount(clock_.WallSeconds());
  // There is no check without a readable day count, or before the stored due day.
  if (!now || !UpdateDue(LoadNextUpdate(*registry_), *now)) return;
  // Being offline stops the check, unless the profile's mode is LAN.
  if (!frame_.online() && profile_.mode != LAN) return;
  CheckForUpdate([this](const UpdateDownloadResult& result, const UpdateFinding& finding) {
    // A failure shows nothing: the check stays due for the next start.
    if (!result.ok || !finding.valid) return Diagnostic("update check: " + (result.ok ? finding.error : result.error));
    // A newer version starts the update program without asking.
    if (finding.newer) StartUpdate();
  });
}

void MainFrame::ManualUpdateCheck() {
  CheckForUpdate([this](const UpdateDownloadResult& result, const UpdateFinding& finding) {
    if (!result.ok || !finding.valid)
      return ShowErrorBox(QString::fromStdString(DownloadFailedText(result.ok ? finding.error : result.error)));
    if (!finding.newer) return Inform(QStringLiteral("Sie verfügen bereits über die aktuelle Version."));
    // The module is checked here so the user hears why nothing happens, because StartUpdate itself
    // stays silent when no command is found.
    if (!UpdateCommand(OwnFolder()))
      return Inform(QStringLiteral("Das Update-Modul ist nicht verfügbar!\nBitte installieren Sie den Orvel Ratimo erneut."));
    StartUpdate();
  });
}

void MainFrame::StartUpdate() {
  if (const auto command = UpdateCommand(OwnFolder())) StartProgram(*command);
}

void MainFrame::ShowTestResult(bool passed) {
  if (compact_) compact_->ShowTestResult(passed);
  if (bar_) bar_->ShowTestResult(passed);
}

void MainFrame::ResetTestResult() {
  if (compact_) compact_->ResetTestResult();
  if (bar_) bar_->ResetTestResult();
}

void MainFrame::AskFullTest() {
  Ask(QMessageBox::Warning,
      QStringLiteral("Der Orvel Verbindungstest ist gescheitert !\nWollen Sie einen  ausführlichen Installations- und "
                     "Funktionstest durchführen ?"),
      [this](bool yes) {
        if (yes) StartWizard();
      });
}

void MainFrame::OnlineChanged(bool online) {
  // Only an open sheet needs the online state; a new sheet reads it when it is made.
  if (sheet_) sheet_->SetOnline(online);
}

void MainFrame::OpenPage(const std::filesystem::path& page) {
  // The user's browser, as the desktop associates it; a missing association is not reported.
  QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(page.string())});
}

void MainFrame::Diagnostic(const std::string& line) { std::fprintf(stderr, "ratmon: %s\n", line.c_str()); }

// malloc_trim(0) hands freed heap memory back to the system where it can.
void MainFrame::TrimMemory() { malloc_trim(0); }

void MainFrame::Quit() {
  // frame_ stops and the sheet closes before the event loop is asked to end. The profile is
  // written later, when the frame is destroyed with ownsProfile set.
  frame_.Stop();
  if (sheet_) sheet_->close();
  QCoreApplication::quit();
}

}  // namespace ratimo::ui

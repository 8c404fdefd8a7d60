#include "ui/main_frame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <cstdio>
#include <malloc.h>

#include "ui/error_box.h"
#include "ui/painting.h"

namespace ratimo::ui {
namespace {

// The wizard lives beside the program once it is installed.
QString WizardPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/orvelcheck"); }

}  // namespace

MainFrame::MainFrame(std::unique_ptr<Registry> registry, bool ownsProfile)
    : registry_(std::move(registry)),
      store_(*registry_),
      profile_(store_.LoadProfile()),
      ownsProfile_(ownsProfile),
      client_(QDBusConnection::systemBus(),
              {[this](std::int32_t connected, std::int32_t count) { frame_.OnRasNotify(connected, count); },
               [this](std::int32_t source) { Diagnostic("RasError " + std::to_string(source)); },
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
  frame_.Stop();
  if (ownsProfile_) store_.SaveProfile(profile_);
}

void MainFrame::Start(bool openOptions) {
  double uptimeSeconds = 0;
  if (std::FILE* file = std::fopen("/proc/uptime", "r")) {
    if (std::fscanf(file, "%lf", &uptimeSeconds) != 1) uptimeSeconds = 0;
    std::fclose(file);
  }
  frame_.Start(static_cast<std::int64_t>(uptimeSeconds * 1000), openOptions);
}

void MainFrame::Command(const QString& command) {
  if (command == QLatin1String("options") && frame_.started()) frame_.OpenOptionsCommand();
}

void MainFrame::BuildTrayMenu() {
  optionsAction_ = trayMenu_.addAction(QStringLiteral("&Einstellungen"), this, [this] { frame_.OpenOptionsCommand(); });
  QFont bold = optionsAction_->font();
  bold.setBold(true);
  optionsAction_->setFont(bold);
  QAction* wizard = trayMenu_.addAction(QStringLiteral("Installations- und &Funktionstest"), this, [this] { StartWizard(); });
  displayAction_ = trayMenu_.addAction(QStringLiteral("&Anzeige"), this, [this] { frame_.ToggleDisplay(); });
  displayAction_->setCheckable(true);
  trayMenu_.addAction(QStringLiteral("&Volumenzähler anzeigen"))->setEnabled(false);
  trayMenu_.addAction(QStringLiteral("&Hilfe"))->setEnabled(false);
  trayMenu_.addAction(QStringLiteral("&Info..."), this, [] {
    QMessageBox::about(nullptr, QStringLiteral("Info über Orvel Ratimo"),
                       QStringLiteral("Orvel Ratimo\nDurchsatzanzeige für den Orvel DSL-Anschluss"));
  });
  trayMenu_.addSeparator();
  trayMenu_.addAction(QStringLiteral("&Beenden"), this, [this] { Quit(); });
  connect(&trayMenu_, &QMenu::aboutToShow, this, [this, wizard] {
    displayAction_->setChecked(frame_.DisplayChecked());
    optionsAction_->setEnabled(!sheet_);
    wizard->setEnabled(WizardAvailable());
  });
}

bool MainFrame::WizardAvailable() const { return QFileInfo(WizardPath()).isExecutable(); }

void MainFrame::StartWizard() { QProcess::startDetached(WizardPath(), {}); }

void MainFrame::ShowCompactMenu(QPoint at) {
  QMenu menu;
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
  menu.addAction(QStringLiteral("&Einstellungen"), this, [this] { frame_.OpenOptionsCommand(); })->setEnabled(!sheet_);
  menu.addSeparator();
  menu.addAction(QStringLiteral("Installations- und &Funktionstest"), this, [this] { StartWizard(); })
      ->setEnabled(WizardAvailable());
  menu.addAction(QStringLiteral("&Schließen"), this, [this] { frame_.CloseDisplay(true); });
  menu.exec(at);
}

void MainFrame::ShowBarMenu(QPoint at) {
  QMenu menu;
  QAction* onTop = menu.addAction(QStringLiteral("&Immer im Vordergrund"), this, [this] { if (bar_) bar_->ToggleOnTop(); });
  onTop->setCheckable(true);
  onTop->setChecked(bar_ && bar_->alwaysOnTop());
  QAction* autoHide = menu.addAction(QStringLiteral("&Automatisch im Hintergrund"), this, [this] { if (bar_) bar_->ToggleAutoHide(); });
  autoHide->setCheckable(true);
  autoHide->setChecked(bar_ && bar_->autoHide());
  menu.addAction(QStringLiteral("&Einstellungen"), this, [this] { frame_.OpenOptionsCommand(); })->setEnabled(!sheet_);
  menu.addAction(QStringLiteral("Installations- und &Funktionstest"), this, [this] { StartWizard(); })
      ->setEnabled(WizardAvailable());
  menu.addSeparator();
  menu.addAction(QStringLiteral("&Schließen"), this, [this] { frame_.CloseDisplay(true); });
  menu.exec(at);
}

void MainFrame::DestroyDisplays() {
  if (compact_ && compact_->isVisible() && !compact_->isMinimized())
    store_.SaveCompactPlace(compact_->x(), compact_->y());
  // Later, not now: the call may come from one of the display's own buttons or menus.
  for (QWidget* display : {static_cast<QWidget*>(compact_.release()), static_cast<QWidget*>(bar_.release())}) {
    if (!display) continue;
    display->hide();
    display->deleteLater();
  }
}

void MainFrame::ShowDisplay(Display display) {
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
  if (bar_) bar_->Show(values);
}

void MainFrame::SetTooltip(const std::string& text) {
  const QString tooltip = QString::fromStdString(text);
  if (tooltip == tooltip_) return;
  tooltip_ = tooltip;
  tray_.setToolTip(tooltip);
}

void MainFrame::ShowError(const std::string& text) { ShowErrorBox(QString::fromStdString(text)); }

void MainFrame::OpenOptions(std::int32_t page) {
  if (!sheet_) {
    profile_.optionsPage = std::clamp(page, 0, kOptionsPages - 1);
    sheet_ = new OptionsSheet(profile_, frame_.lineConfig(), [this](int index) { profile_.optionsPage = index; });
  }
  sheet_->show();
  sheet_->raise();
  sheet_->activateWindow();
}

void MainFrame::ShowTestResult(bool passed) {
  if (compact_) compact_->ShowTestResult(passed);
  if (bar_) bar_->ShowTestResult(passed);
}

void MainFrame::Diagnostic(const std::string& line) { std::fprintf(stderr, "ratmon: %s\n", line.c_str()); }

void MainFrame::TrimMemory() { malloc_trim(0); }

void MainFrame::Quit() {
  frame_.Stop();
  if (sheet_) sheet_->close();
  QCoreApplication::quit();
}

}  // namespace ratimo::ui

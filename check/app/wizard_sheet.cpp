/*
 * Builds the wizard sheet: every page is created at once and stacked in a fixed order, and the
 * buttons below are shown and enabled by the pages through SetButtons. Show takes an index, so the
 * page order must agree with the Page values the navigation returns. Next asks the current page
 * first, then the navigation for the target; Back takes the navigation's history. Finish, Beenden
 * and closing the window all leave through the Ends callbacks, so the owner decides when the sheet
 * goes away.
 */
#include "check/app/wizard_sheet.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>

#include "check/app/access_page.h"
#include "check/app/adapter_page.h"
#include "check/app/bindings_page.h"
#include "check/app/catalogue_page.h"
#include "check/app/dialup_devices_page.h"
#include "check/app/dialup_test_page.h"
#include "check/app/desktop.h"
#include "check/app/intro_page.h"
#include "check/app/line_config_page.h"
#include "check/app/provider_page.h"
#include "check/app/umlaut_room.h"

namespace ratimo::check {
namespace {

// No auto-default, so Enter triggers only the button SetButtons marks as default; the width is at
// least 96 pixels.
QPushButton* Button(const QString& text, QHBoxLayout* row) {
  auto* button = new QPushButton(text);
  button->setAutoDefault(false);
  button->setMinimumWidth(std::max(button->sizeHint().width(), 96));
  row->addWidget(button);
  return button;
}

}  // namespace

WizardSheet::WizardSheet(WizardState& state, Ends ends)
    : state_(state), ends_(std::move(ends)), nav_(state.options, 0), stack_(new QStackedWidget) {
  setWindowTitle(kAppTitle);
  // The sheet is deleted by its owner after its steps stopped, never by closing.
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(640, 480);
  pages_ = {new IntroPage(*this),
            new AdapterPage(*this),
            new AccessPage(*this),
            new LineConfigPage(*this),
            new ProviderPage(*this),
            new BindingsPage(*this),
            new DialUpDevicesPage(*this),
            new DialUpTestPage(*this),
            new CataloguePage(*this)};
  for (WizardPage* page : pages_) {
    MakeRoomForCapitalUmlauts(*page);
    stack_->addWidget(page);
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 12);
  layout->addWidget(stack_, 1);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);
  auto* row = new QHBoxLayout;
  info_ = Button(QStringLiteral("&Info"), row);
  help_ = Button(QStringLiteral("&Hilfe"), row);
  row->addStretch(1);
  log_ = Button(QStringLiteral("&Protokoll"), row);
  back_ = Button(QStringLiteral("< Zurück"), row);
  next_ = Button(QStringLiteral("Weiter >"), row);
  finish_ = Button(QStringLiteral("&Protokoll"), row);
  row->addSpacing(8);
  cancel_ = Button(QStringLiteral("&Beenden"), row);
  layout->addLayout(row);

  // The earlier run's log stands where Back will be.
  const bool earlierLog = std::filesystem::exists(state_.settings.logFile);
  // With an earlier log, its button takes Back's place until the intro page is left.
  log_->setVisible(earlierLog);
  back_->setVisible(!earlierLog);
  finish_->setVisible(false);

  connect(next_, &QPushButton::clicked, this, &WizardSheet::OnNext);
  connect(back_, &QPushButton::clicked, this, &WizardSheet::OnBack);
  connect(finish_, &QPushButton::clicked, this, [this] {
    // Finish on the questions' page completes them (asking first when some are open).
    if (Current()->Index() == Page::Catalogue && !static_cast<CataloguePage*>(Current())->Complete()) return;
    ends_.finish(showLog_);
  });
  connect(cancel_, &QPushButton::clicked, this, &WizardSheet::OnCancel);
  connect(log_, &QPushButton::clicked, this, [this] { OpenOnDesktop(state_.settings.logFile); });
  connect(info_, &QPushButton::clicked, this, &WizardSheet::ShowAbout);
  connect(help_, &QPushButton::clicked, this,
          [this] { Inform(this, QStringLiteral("Zu dieser Version gibt es noch keine Hilfedatei.")); });
  Show(static_cast<int>(Page::Intro));
}

void WizardSheet::Show(int index) {
  stack_->setCurrentIndex(index);
  pages_[index]->Enter();
}

void WizardSheet::SetButtons(WizardButtons buttons) {
  // Bit 1 enables Back, bit 2 enables Next, bit 4 puts Finish in Next's place; a mask of 5 enables
  // Back and shows Finish as default with Next hidden.
  const int mask = static_cast<int>(buttons);
  back_->setEnabled(mask & 1);
  const bool finish = mask & 4;
  next_->setVisible(!finish);
  next_->setEnabled(mask & 2);
  next_->setDefault(!finish);
  finish_->setVisible(finish);
  finish_->setDefault(finish);
}

void WizardSheet::OnNext() {
  const Page current = Current()->Index();
  // Leaving the intro puts Back in place of the earlier log's button, for good.
  if (current == Page::Intro && log_->isVisible()) {
    log_->setVisible(false);
    back_->setVisible(true);
  }
  if (!Current()->BeforeNext()) return;
  const int to = nav_.Next(current);
  // kNoPage leaves the current page shown.
  if (to != kNoPage) Show(to);
}

void WizardSheet::OnBack() {
  const int to = nav_.Back();
  if (to != kNoPage) Show(to);
}

void WizardSheet::OnCancel() {
  // Only a running access probe asks before quitting; every other page quits at once.
  if (Current()->Index() == Page::AccessProbe && Current()->Running() &&
      !AskYesNo(this, QStringLiteral("Der Test ist noch nicht beendet, wollen Sie dieses Programm wirklich beenden?")))
    return;
  ends_.quit();
}

void WizardSheet::closeEvent(QCloseEvent* event) {
  // Ignored so the window stays; the quit end decides whether and when the sheet goes away.
  event->ignore();
  ends_.quit();
}

bool WizardSheet::StopSteps(std::chrono::milliseconds limit) {
  bool stopped = true;
  // Stop is called before the && so every page is asked to stop, even after one did not end.
  for (WizardPage* page : pages_) stopped = page->Stop(limit) && stopped;
  return stopped;
}

void WizardSheet::ShowAbout() {
  QMessageBox about(QMessageBox::NoIcon, QStringLiteral("Info über OrvelCheck"),
                    QStringLiteral("<b>Orvel Installations- und Funktionstest</b><br>Version 5.02<br><br>"
                                   "Der Zugangstest nutzt den TCP/IP-Stack lwIP<br>"
                                   "(Copyright Swedish Institute of Computer Science)."),
                    QMessageBox::NoButton, this);
  // A text button replaces the box's default one.
  about.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  about.exec();
}

}  // namespace ratimo::check

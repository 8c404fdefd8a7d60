/*
 * Builds the settings dialog's five tabbed pages from the profile copy in SheetFacts and sends
 * every effect beyond the dialog through the SheetActions callbacks. The constructor calls each
 * page builder, which creates that page's controls and stores raw pointers to them; it then wires
 * the button box and sets the starting state. UpdateGeneral and UpdateNetwork recompute which
 * controls are shown or enabled from the live choices whenever a control they depend on changes.
 * Apply reads the controls back through General and Network, writes them into the held profile and
 * passes it to the apply action. The adapter lists are filled later by FillAdapters, when
 * readAdapters answers.
 */
#include "ui/options_sheet.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

#include "common/network_mode.h"
#include "ui/core/help_topics.h"
#include "ui/core/wizard_command.h"

namespace ratimo::ui {
namespace {

// Used both as the link's target and as its visible text on the Info page.
constexpr const char* kProductPage = "http://www.orvel.example/";

// Word wrap lets long notes break at the page width instead of widening the whole dialog.
QLabel* Text(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  return label;
}

// Every page gets the same 14-pixel margins and 10-pixel spacing.
QVBoxLayout* PageLayout(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(14, 14, 14, 14);
  layout->setSpacing(10);
  return layout;
}

// Two radio buttons that exclude each other, the second checked when `second`.
void Pair(QWidget* owner, QRadioButton* first, QRadioButton* second, bool secondChecked) {
  // Radio buttons that share a parent widget are all mutually exclusive by default. An explicit
  // group limits exclusion to this pair, so a parent such as the environment box can hold two
  // independent pairs. The group is parented to `owner` and lives as long as it does.
  auto* group = new QButtonGroup(owner);
  group->addButton(first);
  group->addButton(second);
  (secondChecked ? second : first)->setChecked(true);
}

}  // namespace

// The page builders must run before setCurrentIndex and the Update calls, because those read the
// control pointers that the builders set.
OptionsSheet::OptionsSheet(SheetFacts facts, SheetActions actions)
    : facts_(std::move(facts)), actions_(std::move(actions)) {
  setWindowTitle(QStringLiteral("Orvel Ratimo - Einstellungen"));
  // With this attribute, close() leads to the dialog's deletion. That is why the OK and Cancel
  // handlers copy `finished` before calling close().
  setAttribute(Qt::WA_DeleteOnClose);
  tabs_.addTab(GeneralPage(), QStringLiteral("Allgemein"));
  tabs_.addTab(NetworkPage(), QStringLiteral("Zugangsumgebung"));
  tabs_.addTab(OptimizerPage(), QStringLiteral("Optimierung"));
  tabs_.addTab(CheckPage(), QStringLiteral("Verbindungstest"));
  tabs_.addTab(AboutPage(), QStringLiteral("Info"));
  // Restores the tab saved by Apply. currentChanged is connected only after this, so restoring the
  // tab does not report a page change.
  tabs_.setCurrentIndex(facts_.profile.optionsPage);
  connect(&tabs_, &QTabWidget::currentChanged, this, [this](int index) { actions_.pageChanged(index); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply |
                                       QDialogButtonBox::Help);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  buttons->button(QDialogButtonBox::Apply)->setText(QStringLiteral("&Übernehmen"));
  // Without a mnemonic: Alt+H is "&Hinweis"; F1 is the key for the help.
  buttons->button(QDialogButtonBox::Help)->setText(QStringLiteral("Hilfe"));
  // The Help button and F1 share this lambda; SheetHelpTopic maps the current tab's index to its
  // help topic.
  const auto pageHelp = [this] { actions_.help(SheetHelpTopic(tabs_.currentIndex())); };
  connect(buttons, &QDialogButtonBox::helpRequested, this, pageHelp);
  connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, pageHelp);
  // Apply keeps the dialog open; OK runs the same apply and then closes.
  connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { Apply(); });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    Apply();
    // The callback is copied out of actions_ before close(), so calling it does not depend on the
    // dialog still being alive.
    auto finished = actions_.finished;
    close();
    finished();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] {
    auto finished = actions_.finished;
    close();
    finished();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(&tabs_);
  layout->addWidget(buttons);
  // These set the starting enabled and visible states. SetOnline also sets the test button from
  // the wizard and online facts.
  UpdateGeneral();
  UpdateNetwork();
  SetOnline(facts_.online);
}

QWidget* OptionsSheet::GeneralPage() {
  const UiProfile& p = facts_.profile;
  const GeneralChoice choice = GeneralFrom(p);
  auto* page = new QWidget;
  auto* layout = PageLayout(page);
  start_ = new QCheckBox(QStringLiteral("Diese Anwendung mit &Windows starten (empfohlen)"));
  start_->setChecked(choice.startWithSystem);
  // Any toggle sets the flag, even one that returns the box to its first state. For example, if
  // the box starts checked and the user unchecks it, Apply reports startSwitchedOff. If the box
  // starts unchecked and is never touched, Apply does not report it.
  connect(start_, &QCheckBox::toggled, this, [this] { startTouched_ = true; });
  layout->addWidget(start_);

  auto* volume = new QGroupBox(QStringLiteral("Volumenzähler"));
  auto* volumeLayout = new QHBoxLayout(volume);
  logging_ = new QCheckBox(QStringLiteral("&Datenübertragungsvolumen aufzeichnen"));
  logging_->setChecked(choice.logging);
  auto* show = new QPushButton(QStringLiteral("&Anzeigen"));
  auto* clear = new QPushButton(QStringLiteral("&Löschen"));
  connect(show, &QPushButton::clicked, this, [this] { actions_.showLog(); });
  connect(clear, &QPushButton::clicked, this, [this] { actions_.clearLog(); });
  volumeLayout->addWidget(logging_, 1);
  volumeLayout->addWidget(show);
  volumeLayout->addWidget(clear);
  layout->addWidget(volume);

  monitoring_ = new QCheckBox(QStringLiteral("&Monitoring des Verbindungsaufbaus"));
  monitoring_->setChecked(choice.tapiMonitor);
  // When hidden, the box still exists and its checked state still goes into General().
  monitoring_->setVisible(MonitoringBoxShown(p));
  layout->addWidget(monitoring_);

  auto* display = new QGroupBox(QStringLiteral("Durchsatzanzeige"));
  auto* displayLayout = new QGridLayout(display);
  display_ = new QCheckBox(QStringLiteral("An&zeige"));
  display_->setChecked(choice.displayOn);
  always_ = new QRadioButton(QStringLiteral("&immer einblenden"));
  whileConnected_ = new QRadioButton(QStringLiteral("&nur während einer Verbindung einblenden"));
  toolbar_ = new QRadioButton(QStringLiteral("&Symbolleiste"));
  compact_ = new QRadioButton(QStringLiteral("&Kompaktmodus"));
  // The second radio of each pair is checked when its choice is true. General() reads the choices
  // back from those same second radios.
  Pair(display, always_, whileConnected_, choice.onlyWhileConnected);
  Pair(display, toolbar_, compact_, choice.compact);
  auto* hint = new QPushButton(QStringLiteral("&Hinweis"));
  connect(hint, &QPushButton::clicked, this, [this] { actions_.help(kHelpDisplays); });
  // Toggling the display box changes which radios UpdateGeneral enables.
  connect(display_, &QCheckBox::toggled, this, [this] { UpdateGeneral(); });
  displayLayout->addWidget(display_, 0, 0, 1, 2);
  displayLayout->addWidget(always_, 1, 0);
  displayLayout->addWidget(toolbar_, 1, 1);
  displayLayout->addWidget(whileConnected_, 2, 0);
  displayLayout->addWidget(compact_, 2, 1);
  displayLayout->addWidget(hint, 3, 1, Qt::AlignRight);
  displayLayout->setColumnStretch(0, 1);
  layout->addWidget(display);
  layout->addStretch(1);
  return page;
}

QWidget* OptionsSheet::NetworkPage() {
  const NetworkChoice choice = NetworkFrom(facts_.profile);
  auto* page = new QWidget;
  auto* layout = PageLayout(page);
  auto* access = new QFormLayout;
  product_ = new QComboBox;
  product_->addItem(QStringLiteral("Orvel"), Orvel);
  product_->addItem(QStringLiteral("Orvel Business"), Orvel_Business);
  // Each entry carries its product code as item data, and Network() reads that data. Any product
  // other than the business one selects the first entry here; the satellite entry is added later,
  // when adapters arrive.
  product_->setCurrentIndex(choice.product == Orvel_Business ? 1 : 0);
  access->addRow(QStringLiteral("Internet-Zugang:"), product_);
  symmetric_ = new QCheckBox(QStringLiteral("&symmetrisch"));
  symmetric_->setChecked(choice.symmetric);
  access->addRow(QString(), symmetric_);
  layout->addLayout(access);

  environment_ = new QGroupBox(QStringLiteral("Netzwerkumgebung"));
  auto* environment = new QGridLayout(environment_);
  single_ = new QRadioButton(QStringLiteral("&Einzelplatzumgebung"));
  multi_ = new QRadioButton(QStringLiteral("&Mehrplatzumgebung"));
  noRouter_ = new QRadioButton(QStringLiteral("&Ohne externen Router"));
  router_ = new QRadioButton(QStringLiteral("Mit externem &Router"));
  noRouter_->setToolTip(QStringLiteral("mit &Softwarerouter - dieser PC ist Router! oder\nmit Hub/Switch (ohne Router)"));
  router_->setToolTip(QStringLiteral("mit &Hardwarerouter oder\nmit Softwarerouter - dieser PC ist Client! oder\n"
                                     "mit Telefonanlage mit Orvel Funktionalität"));
  Pair(environment_, single_, multi_, choice.multiPc);
  Pair(environment_, noRouter_, router_, choice.router);
  environment->addWidget(single_, 0, 0);
  environment->addWidget(multi_, 1, 0);
  environment->addWidget(noRouter_, 1, 1);
  environment->addWidget(router_, 2, 1);
  // setBuddy makes the label's mnemonic move focus to the list.
  lanLabel_ = new QLabel(QStringLiteral("&Netzwerkadapter:"));
  lanList_ = new QComboBox;
  lanList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  lanList_->setMinimumContentsLength(30);
  lanLabel_->setBuddy(lanList_);
  environment->addWidget(lanLabel_, 3, 0);
  environment->addWidget(lanList_, 3, 1);
  environment->setColumnStretch(1, 1);
  layout->addWidget(environment_);

  dvbLabel_ = new QLabel(QStringLiteral("&DVB-Adapter"));
  dvbList_ = new QComboBox;
  dvbList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  dvbList_->setMinimumContentsLength(30);
  dvbLabel_->setBuddy(dvbList_);
  auto* dvb = new QHBoxLayout;
  dvb->addWidget(dvbLabel_);
  dvb->addWidget(dvbList_, 1);
  layout->addLayout(dvb);
  layout->addStretch(1);

  // A switch toggles both radios of a pair, so UpdateNetwork runs once per radio. Each run
  // recomputes the same state from Network().
  for (QRadioButton* radio : {single_, multi_, noRouter_, router_})
    connect(radio, &QRadioButton::toggled, this, [this] { UpdateNetwork(); });
  connect(product_, &QComboBox::currentIndexChanged, this, [this] { UpdateNetwork(); });
  for (QComboBox* list : {lanList_, dvbList_})
    connect(list, &QComboBox::currentIndexChanged, this, [list] {
      // A line the list cuts shows whole as the tooltip.
      const QString text = list->currentText();
      // The tooltip is set only when the text is longer than kAdapterTipChars characters. Shorter
      // lines get an empty tooltip, which shows none.
      list->setToolTip(text.size() > static_cast<int>(kAdapterTipChars) ? text : QString());
    });

  // The lists come from the service later; the page never waits for them.
  actions_.readAdapters(LAN, [this, list = QPointer<QComboBox>(lanList_)](std::vector<AdapterItem> items) {
    if (list) FillAdapters(list, items, facts_.profile.lanAdapter);
  });
  actions_.readAdapters(Satellite, [this, list = QPointer<QComboBox>(dvbList_)](std::vector<AdapterItem> items) {
    if (!list) return;
    FillAdapters(list, items, facts_.profile.satelliteAdapter);
    // The satellite product is offered only where there is a receiver for it.
    if (!items.empty() && product_->findData(Orvel_Satellite) < 0)
      product_->addItem(QStringLiteral("Orvel via Satellit"), Orvel_Satellite);
    // The profile's satellite product can only be selected once its entry exists, so the selection
    // is made here and not in the page builder.
    if (facts_.profile.product == Orvel_Satellite) product_->setCurrentIndex(product_->findData(Orvel_Satellite));
  });
  return page;
}

// The list is rebuilt with each adapter's identity as item data. The saved identity is matched
// without regard to case; if several items match, the last one wins. With no match, the first item
// is selected. An empty list keeps index -1, and Network() then reports an empty identity.
// UpdateNetwork follows because the selected identities feed NetworkControlState.
void OptionsSheet::FillAdapters(QComboBox* list, const std::vector<AdapterItem>& items, const std::string& selected) {
  list->clear();
  for (const AdapterItem& item : items) {
    list->addItem(QString::fromStdString(item.text), QString::fromStdString(item.identity));
    if (QString::fromStdString(item.identity).compare(QString::fromStdString(selected), Qt::CaseInsensitive) == 0)
      list->setCurrentIndex(list->count() - 1);
  }
  if (list->count() > 0 && list->currentIndex() < 0) list->setCurrentIndex(0);
  UpdateNetwork();
}

QWidget* OptionsSheet::OptimizerPage() {
  auto* page = new QWidget;
  auto* layout = PageLayout(page);
  auto* group = new QGroupBox(QStringLiteral("TCP/IP-Einstellungen"));
  auto* groupLayout = new QVBoxLayout(group);
  standard_ = new QRadioButton(QStringLiteral("&Windows Standard"));
  optimized_ = new QRadioButton(QStringLiteral("&Optimierung für Orvel"));
  // Any nonzero stored value selects the optimized setting.
  Pair(group, standard_, optimized_, facts_.profile.optimized != 0);
  groupLayout->addWidget(standard_);
  groupLayout->addWidget(optimized_);
  layout->addWidget(group);
  layout->addWidget(Text(QStringLiteral("Hinweis:\nDie Änderung der Optimierungseinstellung erfordert einen "
                                        "Windows-Neustart.\n\nWeitere Infos zur Optimierungseinstellung über Hilfe-Taste.")));
  layout->addStretch(1);
  return page;
}

QWidget* OptionsSheet::CheckPage() {
  auto* page = new QWidget;
  auto* layout = PageLayout(page);
  auto* headline = Text(QStringLiteral("Der Orvel Verbindungstest prüft die Verbindung\nzwischen PC und Internetzugang"
                                       " (keine Routerunterstützung!)."));
  QFont bold = headline->font();
  bold.setBold(true);
  headline->setFont(bold);
  layout->addWidget(headline);
  // The note is chosen from the mode saved in the profile when the page was built. LAN mode
  // explains that a direct connection is required, and the test button is hidden. Otherwise the
  // note depends on whether the wizard is available: if it is, the note says an active connection
  // disables the button; if not, the missing-wizard text is shown.
  const bool lan = facts_.profile.mode == LAN;
  QString note;
  if (lan)
    note = QStringLiteral("Für den Verbindungstest muss der PC direkt\nmit dem Orvel Modem verbunden sein.\n \n"
                          "Ein Verbindungstest über einen Router ist nicht möglich!\n\n"
                          "Sofern Sie für einen Test den PC direkt mit dem Orvel Modem\nverbinden, ändern Sie bitte "
                          "die Einstellung unter \"Zugangsumgebung\".");
  else if (facts_.wizardAvailable)
    note = QStringLiteral("\nDer Orvel Verbindungstest kann nur durchgeführt werden, wenn keine aktive Verbindung zum "
                          "Internet besteht (DFÜ-Netzwerk).\nBei aktiver Verbindung (Online) ist diese Taste inaktiv.");
  else
    note = QString::fromStdString(WizardMissingText(Orvel));
  layout->addWidget(Text(note));
  testStart_ = new QPushButton(QStringLiteral("&Test starten"));
  // Visibility follows the mode here and in Apply; the enabled state is set only by SetOnline.
  testStart_->setVisible(!lan);
  connect(testStart_, &QPushButton::clicked, this, [this] { actions_.startWizard(); });
  layout->addWidget(testStart_, 0, Qt::AlignLeft);
  layout->addStretch(1);
  return page;
}

QWidget* OptionsSheet::AboutPage() {
  auto* page = new QWidget;
  auto* layout = PageLayout(page);
  auto* name = new QLabel(QString::fromStdString(ProgramNameLine(facts_.version)));
  QFont big = name->font();
  big.setBold(true);
  // The program's font is set in pixels.
  big.setPixelSize(big.pixelSize() * 13 / 10);
  name->setFont(big);
  layout->addWidget(name);
  layout->addWidget(new QLabel(QString::fromStdString(VersionLine(facts_.version))));
  // The single %1 argument fills both the href and the link text.
  auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(QLatin1String(kProductPage)));
  link->setOpenExternalLinks(true);
  link->setCursor(Qt::PointingHandCursor);
  layout->addWidget(link);

  auto* update = new QGroupBox(QStringLiteral("Update"));
  auto* updateLayout = new QHBoxLayout(update);
  autoUpdate_ = new QCheckBox(QStringLiteral("&Automatisch auf Updates prüfen"));
  autoUpdate_->setChecked(facts_.profile.autoUpdate != 0);
  updateButton_ = new QPushButton(QStringLiteral("Auf &Update prüfen"));
  connect(updateButton_, &QPushButton::clicked, this, [this] { actions_.checkUpdate(); });
  updateLayout->addWidget(autoUpdate_, 1);
  updateLayout->addWidget(updateButton_);
  layout->addWidget(update);

  // The connection group appears only when the line facts are valid; rates are shown in kBit/s.
  if (facts_.line.valid) {
    auto* line = new QGroupBox(QStringLiteral("Anschlusskonfiguration"));
    auto* form = new QFormLayout(line);
    form->addRow(QStringLiteral("Downstream:"), new QLabel(QStringLiteral("%1 kBit/s").arg(facts_.line.downstream)));
    form->addRow(QStringLiteral("Upstream:"), new QLabel(QStringLiteral("%1 kBit/s").arg(facts_.line.upstream)));
    form->addRow(QStringLiteral("FastPath:"), new QLabel(facts_.line.fastPath ? QStringLiteral("aktiviert")
                                                                              : QStringLiteral("deaktiviert")));
    layout->addWidget(line);
  }
  layout->addStretch(1);
  return page;
}

// Aggregate initialisation: the order must match GeneralChoice's fields. The two radios read here
// are the second radios of their pairs.
GeneralChoice OptionsSheet::General() const {
  return {start_->isChecked(),         logging_->isChecked(), monitoring_->isChecked(), display_->isChecked(),
          whileConnected_->isChecked(), compact_->isChecked()};
}

NetworkChoice OptionsSheet::Network() const {
  const auto identity = [](const QComboBox* list) {
    // With no selection (index -1), the identity is an empty string rather than whatever
    // currentData returns.
    return list->currentIndex() < 0 ? std::string() : list->currentData().toString().toStdString();
  };
  return {product_->currentData().toInt(), symmetric_->isChecked(), multi_->isChecked(), router_->isChecked(),
          identity(lanList_), identity(dvbList_)};
}

void OptionsSheet::UpdateGeneral() {
  // The enabled states depend on the live General choices and on the mode saved in the profile,
  // not on the mode just picked on the network page.
  const GeneralControls controls = GeneralControlState(General(), facts_.profile.mode);
  always_->setEnabled(controls.whenEnabled);
  whileConnected_->setEnabled(controls.whenEnabled);
  toolbar_->setEnabled(controls.kindEnabled);
  compact_->setEnabled(controls.kindEnabled);
}

void OptionsSheet::UpdateNetwork() {
  const NetworkControls controls = NetworkControlState(Network());
  symmetric_->setVisible(controls.symmetricShown);
  environment_->setVisible(controls.environmentShown);
  noRouter_->setEnabled(controls.routerEnabled);
  router_->setEnabled(controls.routerEnabled);
  lanLabel_->setEnabled(controls.lanListEnabled);
  lanList_->setEnabled(controls.lanListEnabled);
  dvbLabel_->setVisible(controls.dvbShown);
  dvbList_->setVisible(controls.dvbShown);
}

// Writes into facts_.profile, so each later apply starts from the values already applied.
// ApplyNetwork's result is passed on as scaleReset.
void OptionsSheet::Apply() {
  UiProfile& p = facts_.profile;
  const GeneralChoice general = General();
  ApplyGeneral(p, general);
  const bool scaleReset = ApplyNetwork(p, Network());
  p.optimized = optimized_->isChecked();
  p.autoUpdate = autoUpdate_->isChecked();
  // Saves the current tab so the sheet opens on it next time.
  p.optionsPage = tabs_.currentIndex();
  const bool startSwitchedOff = startTouched_ && !general.startWithSystem;
  // Cleared so that a second apply without a new toggle does not report the switch-off again.
  startTouched_ = false;
  actions_.apply(p, scaleReset, startSwitchedOff);
  // The test page's note depends on the mode just chosen.
  testStart_->setVisible(p.mode != LAN);
}

void OptionsSheet::SetOnline(bool online) {
  facts_.online = online;
  // The test can start only when the wizard is available and no connection is active.
  testStart_->setEnabled(facts_.wizardAvailable && !online);
}

void OptionsSheet::SetUpdateRunning(bool running) {
  updateButton_->setEnabled(!running);
  // The busy cursor covers the whole dialog while a check runs.
  setCursor(running ? Qt::BusyCursor : Qt::ArrowCursor);
}

}  // namespace ratimo::ui

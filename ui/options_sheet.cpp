#include "ui/options_sheet.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/network_mode.h"

namespace ratimo::ui {
namespace {

QWidget* Page(std::initializer_list<std::pair<QString, QString>> rows) {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  form->setContentsMargins(16, 16, 16, 16);
  form->setVerticalSpacing(10);
  for (const auto& [label, value] : rows) form->addRow(label, new QLabel(value));
  return page;
}

QString OnOff(bool on) { return on ? QStringLiteral("ein") : QStringLiteral("aus"); }

}  // namespace

OptionsSheet::OptionsSheet(const UiProfile& p, const LineConfig& line, std::function<void(int)> pageChanged) {
  setWindowTitle(QStringLiteral("Orvel Ratimo - Einstellungen"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* tabs = new QTabWidget;
  const QString display = !(p.displayFlags & kDisplayOn)      ? QStringLiteral("aus")
                          : (p.displayFlags & kCompactWindow) ? QStringLiteral("Kompaktfenster")
                                                              : QStringLiteral("Symbolleiste");
  tabs->addTab(Page({{QStringLiteral("Anzeige:"), display},
                     {QStringLiteral("Nur während einer Verbindung:"), OnOff(p.displayFlags & kOnlyWhileConnected)},
                     {QStringLiteral("Beim Anmelden starten:"), OnOff(p.startWithSystem)},
                     {QStringLiteral("Verlaufsgrafik:"), OnOff(p.displayFlags & kCompactGraph)}}),
               QStringLiteral("Allgemein"));
  static const char* const kModes[] = {"", "DFÜ-Verbindung (PPPoE)", "Netzwerk (LAN)", "Satellit"};
  const QString adapter = QString::fromStdString(p.mode == Satellite ? p.satelliteAdapter : p.lanAdapter);
  tabs->addTab(Page({{QStringLiteral("Zugang:"), QString::fromUtf8(kModes[p.mode])},
                     {QStringLiteral("Netzwerkadapter:"), p.mode == RAS ? QStringLiteral("—") : adapter},
                     {QStringLiteral("Router:"), OnOff(p.accessBits & kRouter)}}),
               QStringLiteral("Zugangsumgebung"));
  tabs->addTab(Page({{QStringLiteral("TCP/IP-Optimierung:"), OnOff(p.optimized)}}), QStringLiteral("Optimierung"));
  tabs->addTab(Page({{QStringLiteral("Verbindungstest:"), QStringLiteral("über die Testtaste der Anzeige")}}),
               QStringLiteral("Verbindungstest"));
  tabs->addTab(Page({{QStringLiteral("Programm:"), QStringLiteral("Orvel Ratimo")},
                     {QStringLiteral("Downstream:"), line.valid ? QStringLiteral("%1 kBit/s").arg(line.downstream) : QStringLiteral("—")},
                     {QStringLiteral("Upstream:"), line.valid ? QStringLiteral("%1 kBit/s").arg(line.upstream) : QStringLiteral("—")},
                     {QStringLiteral("FastPath:"), line.valid ? (line.fastPath ? QStringLiteral("aktiviert") : QStringLiteral("deaktiviert")) : QStringLiteral("—")}}),
               QStringLiteral("Info"));
  tabs->setCurrentIndex(p.optionsPage);
  connect(tabs, &QTabWidget::currentChanged, this, [pageChanged = std::move(pageChanged)](int index) { pageChanged(index); });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addWidget(buttons);
  resize(580, 280);
}

}  // namespace ratimo::ui

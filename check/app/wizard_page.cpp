/*
 * Gives each wizard page its caption text and the common frame: a bold, enlarged, word-wrapped
 * caption, an optional subtitle, a small gap and the body layout that each page fills with its own
 * controls.
 */
#include "check/app/wizard_page.h"

namespace ratimo::check {

QString WizardPage::Caption(Page page) {
  switch (page) {
    case Page::Intro: return QStringLiteral("Orvel Installations- und Funktionstest");
    case Page::Adapters: return QStringLiteral("Schritt 1: Prüfung auf vorhandene aktive Netzwerkadapter.");
    case Page::AccessProbe: return QStringLiteral("Schritt 2: Verbindungsprüfung zwischen PC und Internetzugang.");
    case Page::LineConfig: return QStringLiteral("Schritt 3: Abfrage der Anschlusskonfiguration");
    case Page::Provider: return QStringLiteral("Schritt 4: Verbindungsprüfung zwischen PC und Ihrem Internet Provider");
    case Page::Bindings: return QStringLiteral("Schritt 3b: Test auf Protokollbindungen");
    case Page::DialUpDevices: return QStringLiteral("Schritt 5: Der PC wird auf DSL-fähige DFÜ-Geräte untersucht.");
    case Page::DialUpTest: return QStringLiteral("Schritt 6: Verbindungsprüfung über DFÜ-Netzwerk.");
    case Page::Catalogue: return QStringLiteral("Fragenkatalog");
  }
  // Reached only for a value outside the listed pages; the caption is then empty.
  return {};
}

WizardPage::WizardPage(ISheet& sheet, Page page, const QString& subtitle) : sheet_(sheet), page_(page) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(Caption(page));
  QFont bold = caption->font();
  bold.setBold(true);
  // Enlarged by 15 percent: 9 pt becomes 10.35 pt.
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  caption->setFont(bold);
  caption->setWordWrap(true);
  layout->addWidget(caption);
  if (!subtitle.isEmpty()) layout->addWidget(new QLabel(subtitle));
  layout->addSpacing(6);
  body_ = new QVBoxLayout;
  // Stretch 1 gives the body all spare height, keeping the caption at the top.
  layout->addLayout(body_, 1);
}

}  // namespace ratimo::check

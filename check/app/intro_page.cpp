/*
 * Shows a fixed introduction: the steps the test takes, the log it keeps and the error code given
 * at the end. The stretch below keeps the text at the top.
 */
#include "check/app/intro_page.h"

namespace ratimo::check {

IntroPage::IntroPage(ISheet& sheet) : WizardPage(sheet, Page::Intro) {
  auto* text = new QLabel(QStringLiteral(
      "Dieses Programm prüft Schritt für Schritt, ob Ihr PC für den Orvel Internetzugang richtig "
      "eingerichtet ist: zuerst die Netzwerkadapter des PC, dann die Verbindung zwischen PC und "
      "Internetzugang mit einer Testanmeldung.\n\n"
      "Alle Ergebnisse werden in einem Protokoll festgehalten. Sollte ein Fehler auftreten, erhalten Sie "
      "am Ende einen Fehlercode, den Sie bei einem Anruf bei der Hotline angeben können.\n\n"
      "Klicken Sie auf \"Weiter\", um den Test zu beginnen."));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  body_->addWidget(text);
  body_->addStretch(1);
}

}  // namespace ratimo::check

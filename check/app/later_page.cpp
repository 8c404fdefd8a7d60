/*
 * Placeholder page for whichever Page it is built with. Enter logs that the step was not run,
 * named by its caption, and tells the user it is skipped. Nav().Stays(Index()) decides whether
 * this is the last page: then Finish ("Protokoll") ends the test, otherwise Next goes on.
 */
#include "check/app/later_page.h"

namespace ratimo::check {

LaterPage::LaterPage(ISheet& sheet, Page page) : WizardPage(sheet, page), text_(new QLabel) {
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  body_->addWidget(text_);
  body_->addStretch(1);
}

void LaterPage::Enter() {
  sheet_.State().log.Log(LogKind::Info, LogTarget::General,
                         "Nicht ausgeführt (in dieser Version nicht enthalten): " + Caption(Index()).toStdString());
  const bool last = sheet_.Nav().Stays(Index());
  text_->setText(QStringLiteral("Dieser Schritt ist in dieser Version des Installations- und Funktionstests noch "
                                "nicht enthalten und wird übersprungen.\n\n") +
                 (last ? QStringLiteral("Mit \"Protokoll\" beenden Sie den Test.")
                       : QStringLiteral("Klicken Sie auf \"Weiter\", um mit dem nächsten Schritt fortzufahren.")));
  sheet_.SetButtons(last ? WizardButtons::BackFinish : WizardButtons::BackNext);
}

}  // namespace ratimo::check

/*
 * After a failed dial-up, asks whether to run the function test wizard, and starts it through the
 * callback only when the user picks Ja. The dialog deletes itself when closed and closes on its
 * own after kFailedDialLifetime.
 */
#include "ui/failed_dial_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/core/failed_dial.h"

namespace ratimo::ui {

FailedDialDialog::FailedDialDialog(std::function<void()> startWizard) {
  setWindowTitle(QStringLiteral("Orvel Ratimo"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* headline = new QLabel(QStringLiteral("Die Verbindung konnte nicht hergestellt werden."));
  QFont bold = headline->font();
  bold.setBold(true);
  headline->setFont(bold);
  auto* text = new QLabel(QStringLiteral("Mit Hilfe des Orvel Installations- und Funktionstest können Sie die "
                                         "Fehlerursache auf Ihrem Orvel Anschluss eingrenzen.\nMöchten Sie einen "
                                         "ausführlichen Installations- und Funktionstest durchführen ?"));
  text->setWordWrap(true);
  text->setMinimumWidth(420);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("&Ja"), QDialogButtonBox::YesRole);
  buttons->addButton(QStringLiteral("&Nein"), QDialogButtonBox::NoRole);
  connect(buttons, &QDialogButtonBox::clicked, this, [this, buttons, startWizard = std::move(startWizard)](QAbstractButton* b) {
    // The role is read before close(), which with WA_DeleteOnClose schedules the dialog, and its
    // button box, for deletion.
    const bool yes = buttons->buttonRole(b) == QDialogButtonBox::YesRole;
    close();
    if (yes) startWizard();
  });
  auto* icon = new QLabel;
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  auto* row = new QHBoxLayout;
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->addWidget(headline);
  texts->addWidget(text);
  row->addLayout(texts, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
  // Shown above everything once; it may then go behind other windows.
  setWindowFlag(Qt::WindowStaysOnTopHint);
  // Deferred one event-loop turn so the dialog first appears with the stay-on-top flag. Changing a
  // window flag hides the window, so show() is needed again.
  QTimer::singleShot(0, this, [this] {
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
  });
  // Bound to this dialog as context, the timer does nothing once a dialog closed earlier has been
  // deleted.
  QTimer::singleShot(kFailedDialLifetime, this, &QDialog::close);
}

}  // namespace ratimo::ui

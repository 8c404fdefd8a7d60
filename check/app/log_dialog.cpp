#include "check/app/log_dialog.h"

#include <QCloseEvent>

#include "check/app/desktop.h"

namespace ratimo::check {

LogDialog::LogDialog(Actions actions)
    : actions_(std::move(actions)),
      list_(new ResultList(this)),
      repeat_(new QPushButton(QStringLiteral("&Test wiederholen"), this)),
      quit_(new QPushButton(QStringLiteral("&Beenden"), this)),
      editor_(new QPushButton(QStringLiteral("Editor"), this)) {
  setWindowTitle(kAppTitle);
  setMinimumSize(400, 220);
  repeat_->setAutoDefault(false);
  editor_->setAutoDefault(false);
  quit_->setDefault(true);
  connect(repeat_, &QPushButton::clicked, this, [this] { actions_.repeat(); });
  connect(quit_, &QPushButton::clicked, this, [this] { actions_.quit(); });
  connect(editor_, &QPushButton::clicked, this, [this] { actions_.editor(); });
}

// The list fills the window less 10 pixels left and right, 27 at the top and 48 at the bottom;
// "Editor" sits at the top right, the other two centred at the bottom.
void LogDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int w = width(), h = height();
  const int editorHeight = std::max(22, editor_->sizeHint().height() - 4);
  list_->setGeometry(10, 27, w - 20, h - 27 - 48);
  editor_->setGeometry(w - 11 - 99, (27 - editorHeight) / 2, 99, editorHeight);
  const int buttonHeight = std::max(25, repeat_->sizeHint().height());
  const int left = (w - 2 * 160 - 20) / 2;
  const int top = h - 35 - buttonHeight / 2;
  repeat_->setGeometry(left, top, 160, buttonHeight);
  quit_->setGeometry(left + 160 + 20, top, 160, buttonHeight);
}

void LogDialog::closeEvent(QCloseEvent* event) {
  event->ignore();
  actions_.quit();
}

}  // namespace ratimo::check

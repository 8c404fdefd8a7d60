// The help: its topics listed at the left, the chosen one's text at the right. One window,
// brought forward with the topic asked for.
#pragma once
#include <QDialog>
#include <QListWidget>
#include <QTextBrowser>

namespace ratimo::ui {

class HelpWindow final : public QDialog {
 public:
  HelpWindow();
  // Shows the topic with `id` (ui/core/help_topics); its title goes into the window's title.
  void ShowTopic(int id);

 private:
  void ShowRow(int row);

  QListWidget topics_;
  QTextBrowser text_;
};

}  // namespace ratimo::ui

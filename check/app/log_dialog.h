// The wizard's main window: every result line of the run, shown when a failed run finishes.
// From here the user repeats the test, opens the log in an editor or ends the wizard.
#pragma once
#include <QDialog>
#include <QPushButton>
#include <functional>

#include "check/app/result_list.h"

namespace ratimo::check {

class LogDialog final : public QDialog {
 public:
  struct Actions {
    std::function<void()> repeat;
    std::function<void()> quit;
    std::function<void()> editor;
  };
  explicit LogDialog(Actions actions);

  ResultList& List() { return *list_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override { actions_.quit(); }

 private:
  Actions actions_;
  ResultList* list_;
  QPushButton* repeat_;
  QPushButton* quit_;
  QPushButton* editor_;
};

}  // namespace ratimo::check

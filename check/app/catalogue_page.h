// Page 8: the question catalogue. The user picks a question from the list and answers it with
// its buttons (or the date); the answers decide the run's code when the wizard finishes here.
#pragma once
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <array>

#include "check/app/wizard_page.h"
#include "check/core/catalogue.h"

namespace ratimo::check {

class CataloguePage final : public WizardPage {
 public:
  explicit CataloguePage(ISheet& sheet);
  void Enter() override;
  // Finish here: asks first when questions are open; false when the user stays. Otherwise the
  // answers are written to the log and decide the code.
  bool Complete();

 private:
  void Fill();
  void Selected();
  void Answer(int answer);
  void DateChanged(const QDate& date);
  int Current() const { return questions_->currentRow() + 1; }

  Catalogue& catalogue_;  // the wizard's: the answers outlive a run
  QListWidget* questions_;
  std::array<QPushButton*, 3> answers_{};
  QDateEdit* date_;
  QLabel* help_;
  QPushButton* reset_;
};

}  // namespace ratimo::check

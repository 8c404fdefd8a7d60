/*
 * Shows the question catalogue held in the wizard state and takes one answer at a time. Fill
 * rebuilds the list from Catalogue::Questions with an icon per question state and keeps the
 * selected row. Selected shows the current question's help and either the date edit or two or
 * three checkable buttons. Answer and DateChanged store into catalogue_ and redraw, and the reset
 * button clears all answers. Complete is called on Finish: it asks when questions are still open,
 * then has the catalogue evaluate into the log and the run's error.
 */
#include "check/app/catalogue_page.h"

#include <QHBoxLayout>
#include <QStyle>
#include <ctime>

#include "check/app/desktop.h"

namespace ratimo::check {
namespace {

const QString kIntro = QStringLiteral(
    "Beantworten Sie bitte die obenstehenden Fragen, indem Sie mit der Maus auf einen entsprechenden Eintrag klicken. "
    "Es werden Ihnen dann Antwortoptionen angezeigt.");

// Midnight local time of the given day. struct tm counts years from 1900 and months from 0, so
// month 3 becomes tm_mon 2. tm_isdst -1 lets mktime work out daylight saving itself.
std::time_t StartOfDay(const QDate& date) {
  std::tm local{};
  local.tm_year = date.year() - 1900;
  local.tm_mon = date.month() - 1;
  local.tm_mday = date.day();
  local.tm_hour = 0;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace

CataloguePage::CataloguePage(ISheet& sheet)
    : WizardPage(sheet, Page::Catalogue),
      catalogue_(sheet.State().catalogue),
      questions_(new QListWidget),
      date_(new QDateEdit),
      help_(new QLabel),
      reset_(new QPushButton(QStringLiteral("&Zurücksetzen"))) {
  body_->addWidget(new QLabel(QStringLiteral("Fragen:")));
  questions_->setWordWrap(true);
  body_->addWidget(questions_, 3);
  auto* row = new QHBoxLayout;
  // Three hidden answer buttons; button i answers i + 1, so answers are 1-based.
  for (int i = 0; i < 3; ++i) {
    answers_[i] = new QPushButton;
    answers_[i]->setCheckable(true);
    // Kept from becoming the default button, so only a click picks an answer.
    answers_[i]->setAutoDefault(false);
    answers_[i]->setVisible(false);
    row->addWidget(answers_[i]);
    connect(answers_[i], &QPushButton::clicked, this, [this, i] { Answer(i + 1); });
  }
  date_->setCalendarPopup(true);
  date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  date_->setVisible(false);
  row->addWidget(date_);
  row->addStretch(1);
  reset_->setAutoDefault(false);
  row->addWidget(reset_);
  body_->addLayout(row);
  body_->addWidget(new QLabel(QStringLiteral("(Die mit grünem Haken versehenen Fragen wurden bereits beantwortet.)")));
  help_->setWordWrap(true);
  help_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  help_->setMinimumHeight(help_->fontMetrics().lineSpacing() * 4);
  body_->addWidget(help_, 1);
  connect(questions_, &QListWidget::currentRowChanged, this, &CataloguePage::Selected);
  connect(date_, &QDateEdit::userDateChanged, this, &CataloguePage::DateChanged);
  // Clears every stored answer, hides itself and redraws the icons.
  connect(reset_, &QPushButton::clicked, this, [this] {
    catalogue_.Reset();
    reset_->setVisible(false);
    Fill();
  });
}

void CataloguePage::Enter() {
  sheet_.Nav().At(Page::Catalogue).passed = false;
  // Must come before Fill, which reads each question's state from the catalogue.
  catalogue_.Enter(sheet_.State().routerAdvice, std::time(nullptr));
  help_->setText(kIntro);
  // Reset is offered only once something has been answered.
  reset_->setVisible(catalogue_.AnyAnswered());
  Fill();
  sheet_.SetFinishText(QStringLiteral("&Protokoll"));
  sheet_.SetButtons(WizardButtons::BackFinish);
  sheet_.SetShowLog(true);
  questions_->setFocus();
}

void CataloguePage::Fill() {
  const int current = questions_->currentRow();
  // The blocker keeps clear() and setCurrentRow from calling Selected mid-rebuild, which would
  // hide the controls and reset the help; the old row is restored afterwards, and -1 stays
  // unselected.
  const QSignalBlocker blocker(questions_);
  questions_->clear();
  for (const Question& q : Catalogue::Questions()) {
    const QuestionState& state = catalogue_.State(q.number);
    // Not needed wins over answered in the icon choice.
    const QStyle::StandardPixmap icon = state.notNeeded  ? QStyle::SP_DialogCancelButton
                                        : state.answered ? QStyle::SP_DialogApplyButton
                                                         : QStyle::SP_MessageBoxQuestion;
    new QListWidgetItem(style()->standardIcon(icon), QString::fromUtf8(q.text), questions_);
  }
  questions_->setCurrentRow(current);
}

void CataloguePage::Selected() {
  // Every control is hidden first, then only those the question's type needs are shown again.
  reset_->setVisible(false);
  for (QPushButton* button : answers_) button->setVisible(false);
  date_->setVisible(false);
  // Current() is row + 1, so no selection (-1) gives 0 and leaves all controls hidden.
  if (Current() < 1) return;
  const Question& q = Catalogue::Questions()[Current() - 1];
  const QuestionState& state = catalogue_.State(q.number);
  help_->setText(QString::fromUtf8(q.help));
  // A question not needed shows its help but takes no answer.
  if (state.notNeeded) return;
  if (q.type == QuestionType::Date) {
    // The blocker keeps setDate from reaching DateChanged, which would store the shown date as an
    // answer.
    const QSignalBlocker blocker(date_);
    const QDate stored = QDate::fromString(QString::fromStdString(state.text), QStringLiteral("d.M.yyyy"));
    // Stored text that does not parse as d.M.yyyy, including empty text, shows today without
    // answering.
    date_->setDate(stored.isValid() ? stored : QDate::currentDate());
    date_->setVisible(true);
    return;
  }
  // Any non-date type other than ThreeAnswers gets two buttons, and the third stays hidden.
  const int count = q.type == QuestionType::ThreeAnswers ? 3 : 2;
  for (int i = 0; i < count; ++i) {
    answers_[i]->setText(QString::fromUtf8(q.labels[i]));
    // Checked only when the stored answer is this button's 1-based number.
    answers_[i]->setChecked(state.answered && state.answer == i + 1);
    answers_[i]->setVisible(true);
  }
}

void CataloguePage::Answer(int answer) {
  // Fill redraws the icons and Selected re-checks the chosen button.
  catalogue_.Answer(Current(), answer);
  Fill();
  Selected();
  // The next question is one key away.
  questions_->setFocus();
}

void CataloguePage::DateChanged(const QDate& date) {
  // The answer is stored as the day's start in local time; Selected is not called, so the date
  // edit stays shown.
  catalogue_.AnswerDate(Current(), StartOfDay(date), std::time(nullptr));
  Fill();
}

bool CataloguePage::Complete() {
  // A No returns false before evaluating, so the user stays on the page and nothing is written.
  if (!catalogue_.Complete() &&
      !AskYesNo(this, QStringLiteral("Sie haben noch nicht alle Fragen beantwortet, dies behindert eine korrekte "
                                     "Fehleranalyse. Möchten Sie trotzdem fortfahren?")))
    return false;
  catalogue_.Evaluate(sheet_.State().log, sheet_.State().error);
  return true;
}

}  // namespace ratimo::check

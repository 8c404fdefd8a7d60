// The questions a user answers when the access test failed. Each answer carries a result code;
// failure codes compete by the question's priority for the run's decisive code, and every
// answer is written to the log in readable form and as a backup section.
#pragma once
#include <array>
#include <ctime>
#include <string>
#include <vector>

#include "check/core/error_state.h"
#include "check/core/test_log.h"

namespace ratimo::check {

enum class QuestionType { ThreeAnswers = 1, TwoAnswers = 2, FreeText = 3, Date = 4 };

struct Question {
  int number;
  QuestionType type;
  const char* text;
  std::array<const char*, 3> labels;    // with their '&' marks, as the buttons show them
  std::array<const char*, 3> messages;  // per answer; for a date: passed, still ahead
  std::array<const char*, 3> codes;
  int priority;                          // lower is more important
  const char* help;
  int released;  // answer 1 makes this question not needed, answer 2 opens it again
  int required;  // answer 1 opens this question again, answer 2 makes it not needed
};

struct QuestionState {
  int answer = 0;  // 0 none, 1..3
  std::string text;  // a free text, or the date as "%d.%m.%Y"
  bool answered = false;
  bool notNeeded = false;
};

class Catalogue {
 public:
  static const std::array<Question, 6>& Questions();

  // Question `number` (1..6) answered with `answer` (1..3).
  void Answer(int number, int answer);
  // The date question: answer 1 when `now` is a day or more past `date`, else 2.
  void AnswerDate(int number, std::time_t date, std::time_t now);
  // Entering the page: a stored date is judged again against `now`. After a run that ended with
  // the router advice (`routerAdvice`, cleared here) the user has changed the cabling: whether
  // the PC is connected directly is asked anew.
  void Enter(bool& routerAdvice, std::time_t now);
  void Reset();

  const QuestionState& State(int number) const { return states_[number - 1]; }
  // Every question answered or not needed.
  bool Complete() const;
  bool AnyAnswered() const;

  // The completion: the answers into the log, the decisive code among them.
  void Evaluate(TestLog& log, ErrorState& error) const;

 private:
  std::array<QuestionState, 6> states_{};
  std::array<std::time_t, 6> dates_{};
};

// A label as the log shows it: without its '&' mark.
std::string PlainLabel(const char* label);

}  // namespace ratimo::check

/*
 * Holds the fixed six-question catalogue, records the user's answers and writes the catalogue's
 * part of the log. Answering a question can mark another question not needed or reset it to
 * unanswered. A date answer is stored as a date and judged again against the current time on
 * Enter. Evaluate logs each answered question's message with its code and lets failure codes
 * override the run's error by priority. It falls back to T1000 or K0000 when no error is set, then
 * logs a backup of every answered question.
 */
#include "check/core/catalogue.h"

#include <climits>

#include "platform/local_time.h"

namespace ratimo::check {
namespace {

// A provisioning date counts as passed a full day later. With the date at midnight of day D, only
// a `now` at or after midnight of D+1 gives answer 1.
constexpr std::time_t kDay = 86400;
// Enter resets this question when the run ended with the router advice, so it must be answered
// again.
constexpr int kDirectlyConnected = 6;  // the question the router advice answers
const std::string kSeparator = std::string(78, '=') + "\n";

const std::array<Question, 6> kQuestions = {{
    {1, QuestionType::TwoAnswers,
     "Konnten Sie über diesen Orvel Anschluss schon jemals eine Internetverbindung herstellen?",
     {"&Nein, erstmalige Inbetriebnahme", "&Ja, Orvel hat bereits funktioniert", nullptr},
     {nullptr,
      "Verbindungsprüfung zwischen PC und Internetzugang (Breitband PoP) gescheitert. Orvel Anschluss war bereits "
      "funktionsfähig.",
      nullptr},
     {"", "T1100", ""},
     5,
     "Handelt es sich um die erstmalige Inbetriebnahme dieses Orvel Anschlusses oder war Ihr Orvel Anschluss schon "
     "einmal funktionsfähig?",
     0, 2},
    {2, QuestionType::Date,
     "Bei erstmaliger Inbetriebnahme: Für wann wurde Ihnen die Bereitstellung von Orvel verbindlich zugesagt?",
     {nullptr, nullptr, nullptr},
     {"Bereitstellungstermin [%s] bereits überschritten", "Bereitstellungstermin [%s] noch nicht erreicht", nullptr},
     {"K2001", "K2000", ""},
     4,
     "Die Funktion Ihres Orvel Anschlusses wird für den Tag nach der Bereitstellung gewährleistet. Bitte überprüfen "
     "Sie Ihr Systemdatum (=Datum, das Ihr PC anzeigt), da dieses zur Fehlerbewertung herangezogen wird.",
     0, 0},
    {3, QuestionType::TwoAnswers, "Wurde Orvel durch den Telvana-Service installiert?",
     {"&Ja", "&Nein", nullptr},
     {"Keine Selbstmontage", "Selbstmontage", nullptr},
     {"K2011", "K2021", ""},
     0,
     "Wie der Orvel Splitter, das Orvel Modem und der PC verbunden werden, zeigt das Installationshandbuch der "
     "Telvana.",
     0, 0},
    {4, QuestionType::ThreeAnswers,
     "Ist Ihr Telefon-/ISDN-Anschluss (mit Orvel) für Telefongespräche funktionsfähig?",
     {"&Ja", "&Nein", "&Keine Angabe"},
     {"Der Telefon-/ISDN-Anschluss (mit Orvel) ist für Telefongespräche funktionsfähig.",
      "Der Telefon-/ISDN-Anschluss (mit Orvel) ist für Telefongespräche nicht funktionsfähig.",
      "Zur Funktion des Telefon-/ISDN-Anschlusses (mit Orvel) wurde keine Angabe gemacht."},
     {"T0001", "T0000", "T0011"},
     2,
     "Bitte überprüfen Sie die Funktion Ihres Telefons am gleichen Anschluss.\nHinweis: der Orvel Splitter muss "
     "immer vor den für Telefonie genutzten Endeinrichtungen installiert werden.",
     0, 0},
    {5, QuestionType::TwoAnswers, "Tritt das Problem unabhängig von Wochentag und Uhrzeit auf?",
     {"&Ja", "&Nein", nullptr},
     {"Das Problem tritt unabhängig von Tag und Tageszeit auf.",
      "Das Problem tritt nur an bestimmten Tagen und/oder zu bestimmter Tageszeit auf.", nullptr},
     {"K2061", "I0000", ""},
     1,
     "Falls das Problem nur an bestimmten Tagen oder zu bestimmten Zeiten auftritt, könnte dies auf ein "
     "Ressourcenproblem bei Ihrem Internet Provider hindeuten.",
     0, 0},
    {6, QuestionType::TwoAnswers, "Ist dieser PC direkt mit dem Orvel Modem verbunden?",
     {"&Ja", "&Nein", nullptr},
     {"PC ist direkt mit dem Orvel Modem verbunden.", "PC ist nicht direkt mit dem Orvel Modem verbunden.", nullptr},
     {"K2051", "K2050", ""},
     3,
     "Sofern der PC über einen Router (Hardware, Software oder Telefonanlage mit DSL-Funktionalität) mit dem Orvel "
     "Modem verbunden ist, übernimmt dieser die DSL-Funktionalität.\nBitte beachten Sie, dass ein Verbindungstest "
     "über einen Router nicht möglich ist.",
     0, 0},
}};

// A failure code has '0' as its fifth character.
bool Failure(const std::string& code) { return code.size() == 5 && code[4] == '0'; }

// Only the first "%s" is replaced; a message without one is returned unchanged.
std::string WithDate(const char* message, const std::string& date) {
  std::string text = message;
  if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, date);
  return text;
}

}  // namespace

// Removes the '&' accelerator marks from answer labels; a null label gives an empty string.
std::string PlainLabel(const char* label) {
  std::string text = label ? label : "";
  std::erase(text, '&');
  return text;
}

const std::array<Question, 6>& Catalogue::Questions() { return kQuestions; }

// `number` counts from 1. Answer 1 closes `released` and reopens `required`, and answer 2 does the
// reverse. A third answer touches no other question, and 0 in either field means none. Reopening
// replaces the whole state, so an earlier answer there is lost.
void Catalogue::Answer(int number, int answer) {
  QuestionState& state = states_[number - 1];
  state.answer = answer;
  state.answered = true;
  const Question& q = kQuestions[number - 1];
  const auto close = [&](int other) {
    if (other) states_[other - 1].notNeeded = true;
  };
  const auto open = [&](int other) {
    if (other) states_[other - 1] = QuestionState{};
  };
  if (answer == 1) {
    close(q.released);
    open(q.required);
  } else if (answer == 2) {
    close(q.required);
    open(q.released);
  }
}

// The formatted date is kept for the "%s" of the message and for the backup lines.
void Catalogue::AnswerDate(int number, std::time_t date, std::time_t now) {
  dates_[number - 1] = date;
  states_[number - 1].text = FormatLocalTime(date, "%d.%m.%Y");
  Answer(number, now >= date + kDay ? 1 : 2);
}

// The flag is taken by reference and cleared here, so the reset of question 6 happens once. Date
// answers are judged again because time may have passed since they were given.
void Catalogue::Enter(bool& routerAdvice, std::time_t now) {
  if (routerAdvice) states_[kDirectlyConnected - 1] = QuestionState{};
  routerAdvice = false;
  for (const Question& q : kQuestions)
    if (q.type == QuestionType::Date && states_[q.number - 1].answered)
      states_[q.number - 1].answer = now >= dates_[q.number - 1] + kDay ? 1 : 2;
}

void Catalogue::Reset() {
  states_ = {};
  dates_ = {};
}

// Complete means each question is answered or marked not needed.
bool Catalogue::Complete() const {
  for (const auto& state : states_)
    if (!state.answered && !state.notNeeded) return false;
  return true;
}

bool Catalogue::AnyAnswered() const {
  for (const auto& state : states_)
    if (state.answered) return true;
  return false;
}

// Writes its part under a heading line followed by kSeparator.
void Catalogue::Evaluate(TestLog& log, ErrorState& error) const {
  log.WriteRaw("\n                Fragen\n" + kSeparator);
  int best = INT_MAX;
  for (const Question& q : kQuestions) {
    const QuestionState& state = states_[q.number - 1];
    if (!state.answered || state.notNeeded) continue;
    // A free-text question always uses message 1. Indexes outside 0..2, or an empty message slot
    // such as question 1's answer 1, log nothing.
    const int index = (q.type == QuestionType::FreeText ? 1 : state.answer) - 1;
    if (index < 0 || index > 2 || !q.messages[index]) continue;
    const std::string code = q.codes[index];
    const std::string message = WithDate(q.messages[index], state.text);
    const bool failure = Failure(code);
    log.Log({failure ? LogKind::Error : LogKind::Info, code, message}, LogTarget::Catalogue);
    if (!failure) continue;
    const bool choice = q.type == QuestionType::ThreeAnswers || q.type == QuestionType::TwoAnswers;
    // A choice failure replaces the error whenever its priority is below the best so far, and best
    // starts at INT_MAX, so the first one also overrides the steps' code. A date failure sets the
    // error only when none exists. Example: Q1 "T1100" (priority 5) replaces, Q4 "T0000" (priority
    // 2) replaces, Q6 "K2050" (priority 3) does not.
    if (error.Empty() || (choice && q.priority < best)) {
      error.Replace(code, message);
      if (choice) best = q.priority;
    }
  }
  // With no failure at all, the code depends on completeness: T1000 when every question is
  // answered or not needed, otherwise K0000.
  if (error.Empty()) {
    const Finding decided =
        Complete() ? Finding{LogKind::Error, "T1000",
                             "Verbindungsprüfung zwischen PC und Internetzugang (Breitband-PoP) gescheitert."}
                   : Finding{LogKind::Error, "K0000",
                             "Verbindungsprüfung zwischen PC und Internetzugang (Breitband-PoP) gescheitert. Eine "
                             "weitere Fehlereingrenzung ist nur bei Beantwortung aller Fragen möglich."};
    log.Log(decided, LogTarget::Catalogue);
    error.Set(decided.code, decided.text);
  }
  // The backup section is written only when at least one question was answered.
  if (!AnyAnswered()) return;
  log.WriteRaw("--\n                Fragen & Antworten (Sicherung)\n" + kSeparator);
  for (const Question& q : kQuestions) {
    const QuestionState& state = states_[q.number - 1];
    if (!state.answered) continue;
    char number[8];
    // "%.2d" pads to two digits, giving Q01 to Q06; eight bytes hold that with room to spare.
    std::snprintf(number, sizeof number, "Q%.2d", q.number);
    const bool choice = q.type == QuestionType::ThreeAnswers || q.type == QuestionType::TwoAnswers;
    // Choice questions show the chosen label without '&'; date questions show the formatted date.
    const std::string answer = choice ? PlainLabel(q.labels[state.answer - 1]) : state.text;
    log.WriteRaw(std::string(number) + "    :        " + q.text + "=" + answer + "\n\n");
  }
}

}  // namespace ratimo::check

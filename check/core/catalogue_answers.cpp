/*
 * Reads the batch answer file into trimmed lines, checks each line against the question at its
 * position, and applies the lines to a Catalogue. Reading stops with an error when the file cannot
 * be opened, has more lines than there are questions, or has a line longer than kMaxLine;
 * otherwise the error is whatever the check returns. Applying uses the same parsers as the check,
 * so a line is applied exactly as it was accepted, and it goes through the lines in question
 * order.
 */
#include "check/core/catalogue_answers.h"

#include <cctype>
#include <fstream>
#include <optional>

namespace ratimo::check {
namespace {

// The limit applies to the raw line as read, before Trimmed removes blanks.
constexpr std::size_t kMaxLine = 260;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The answer (1..3) a line gives a question with buttons.
std::optional<int> Choice(const Question& q, const std::string& line) {
  const int count = q.type == QuestionType::ThreeAnswers ? 3 : 2;
  // A single digit within the button count is the answer number; for a two-button question "3" is
  // not a number and falls through to the label match.
  if (line.size() == 1 && line[0] >= '1' && line[0] < '1' + count) return line[0] - '0';
  for (int i = 0; i < count; ++i)
    if (Lower(PlainLabel(q.labels[i])) == Lower(line)) return i + 1;
  return std::nullopt;
}

std::optional<std::time_t> Date(const std::string& line) {
  std::tm date{};
  char end = 0;
  // The trailing %c is only filled when something follows the year, which makes four conversions
  // and refuses the line; exactly three means the line ends after the year. With %2d, a
  // three-digit day stops at its second digit and the '.' no longer matches.
  if (std::sscanf(line.c_str(), "%2d.%2d.%4d%c", &date.tm_mday, &date.tm_mon, &date.tm_year, &end) != 3)
    return std::nullopt;
  if (date.tm_mday < 1 || date.tm_mday > 31 || date.tm_mon < 1 || date.tm_mon > 12 || date.tm_year < 1900)
    return std::nullopt;
  const int day = date.tm_mday, month = date.tm_mon;
  // mktime expects a month of 0 to 11 and years counted from 1900; tm_isdst -1 lets it settle
  // daylight saving itself.
  date.tm_mon -= 1;
  date.tm_year -= 1900;
  date.tm_isdst = -1;
  const std::time_t when = std::mktime(&date);
  // mktime moves a 31 February on: such a date is no date.
  if (when == -1 || date.tm_mday != day || date.tm_mon != month - 1) return std::nullopt;
  return when;
}

}  // namespace

CatalogueAnswers ReadCatalogueAnswers(const std::string& path) {
  CatalogueAnswers answers;
  std::ifstream in(path);
  if (!in) {
    answers.error = "Die Antwortdatei \"" + path + "\" lässt sich nicht lesen.";
    return answers;
  }
  for (std::string line; std::getline(in, line);) {
    // Questions() holds six entries, so this fires on reading a seventh line: exactly six lines
    // are accepted.
    if (line.size() > kMaxLine || answers.lines.size() == Catalogue::Questions().size()) {
      answers.error = "Die Antwortdatei \"" + path + "\" hat mehr als sechs Zeilen oder eine zu lange Zeile.";
      return answers;
    }
    answers.lines.push_back(Trimmed(line));
  }
  answers.error = CheckCatalogueAnswers(answers.lines);
  return answers;
}

std::string CheckCatalogueAnswers(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Question& q = Catalogue::Questions()[i];
    const std::string& line = lines[i];
    // An empty line leaves its question open and is never an error.
    if (line.empty()) continue;
    const bool fits = q.type == QuestionType::Date ? Date(line).has_value() : Choice(q, line).has_value();
    if (!fits)
      return "Zeile " + std::to_string(i + 1) + " der Antwortdatei passt nicht zur Frage \"" + q.text + "\": \"" +
             line + "\".";
  }
  return {};
}

void ApplyCatalogueAnswers(const std::vector<std::string>& lines, Catalogue& catalogue, std::time_t now) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Question& q = Catalogue::Questions()[i];
    // notNeeded is read only after the earlier lines have been applied, so an earlier answer
    // decides whether this line counts.
    if (lines[i].empty() || catalogue.State(q.number).notNeeded) continue;
    if (q.type == QuestionType::Date) {
      if (const auto date = Date(lines[i])) catalogue.AnswerDate(q.number, *date, now);
    } else if (const auto answer = Choice(q, lines[i])) {
      catalogue.Answer(q.number, *answer);
    }
  }
}

}  // namespace ratimo::check

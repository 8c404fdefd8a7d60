#include "setup/core/dialogs.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "setup/core/texts.h"

namespace ratimo::setup {

bool MeansYes(const std::string& answer) {
  std::string word;
  for (char c : answer)
    if (!std::isspace(static_cast<unsigned char>(c))) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word == "j" || word == "ja" || word == "y" || word == "yes";
}

bool TerminalDialogs::Ask(const std::string& question) {
  std::cout << caption_ << ": " << question << ' ' << Text(kTextYesNo) << ' ' << std::flush;
  std::string answer;
  const bool read = static_cast<bool>(std::getline(std::cin, answer));
  if (!read) std::cout << '\n';
  return read && MeansYes(answer);
}

std::string TerminalDialogs::AskText(const std::string& prompt, const std::string& proposal) {
  std::cout << caption_ << ": " << prompt << " [" << proposal << "] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) {
    std::cout << '\n';
    return proposal;
  }
  return answer.empty() ? proposal : answer;
}

void TerminalDialogs::Notice(const std::string& text) { std::cout << caption_ << ": " << text << std::endl; }

void TerminalDialogs::Warning(const std::string& text) { std::cerr << caption_ << ": " << text << std::endl; }

}  // namespace ratimo::setup

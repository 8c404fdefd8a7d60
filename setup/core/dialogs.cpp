/*
 * Implements the terminal dialogs: each question prints the caption and prompt on standard output
 * and reads one line from standard input, and warnings go to standard error. AskSettings walks the
 * settings form through numbered questions, asking only what the form's current view shows.
 */
#include "setup/core/dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>

#include "setup/core/settings_form.h"
#include "setup/core/texts.h"

namespace ratimo::setup {

// Whitespace anywhere is dropped before comparing, so " Y e s " counts as yes.
bool MeansYes(const std::string& answer) {
  std::string word;
  for (char c : answer)
    if (!std::isspace(static_cast<unsigned char>(c))) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word == "j" || word == "ja" || word == "y" || word == "yes";
}

bool TerminalDialogs::Ask(const std::string& question) {
  std::cout << caption_ << ": " << question << ' ' << Text(kTextYesNo) << ' ' << std::flush;
  std::string answer;
  // At end of input the prompt's line is finished with a newline so later output starts on a fresh
  // line.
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

std::uint32_t TerminalDialogs::AskNumber(int prompt, std::uint32_t current, std::uint32_t highest) {
  const std::string answer = AskText(Text(prompt), std::to_string(current));
  char* end = nullptr;
  const unsigned long number = std::strtoul(answer.c_str(), &end, 10);
  // The whole answer must be digits within the bound: "3x", or "3" with highest 2, keeps current;
  // "-1" wraps through strtoul to a huge value and fails the bound too.
  return end && *end == '\0' && !answer.empty() && number <= highest ? static_cast<std::uint32_t>(number) : current;
}

// The form's rules decide which questions come.
std::optional<ConnectionSettings> TerminalDialogs::AskSettings(const ConnectionSettings& current) {
  SettingsForm form = FormFor(current);
  form = ChooseProduct(form, AskNumber(kTextProduct, form.product, 2));
  if (ViewOf(form).environmentShown) {
    const std::uint32_t environment = AskNumber(kTextEnvironment, SettingsOf(form).environment, 2);
    // A nonzero environment marks several routers and sets the router index one lower, e.g. 2
    // gives router 1.
    form = ChooseSeveral(form, environment != 0);
    if (environment != 0) form.router = static_cast<int>(environment) - 1;
  }
  if (ViewOf(form).symmetricShown) form.symmetric = Ask(Text(kTextSymmetric));
  return SettingsOf(form);
}

void TerminalDialogs::Notice(const std::string& text) { std::cout << caption_ << ": " << text << std::endl; }

void TerminalDialogs::Warning(const std::string& text) { std::cerr << caption_ << ": " << text << std::endl; }

}  // namespace ratimo::setup

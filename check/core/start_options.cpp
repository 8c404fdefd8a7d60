/*
 * Parses the command line into StartOptions. The line is cut at every '-' or '/', each piece is
 * trimmed, and each non-empty piece is applied according to its first letter.
 */
#include "check/core/start_options.h"

#include <cctype>
#include <charconv>

namespace ratimo::check {
namespace {

std::string_view Trimmed(std::string_view token) {
  while (!token.empty() && std::isspace(static_cast<unsigned char>(token.back()))) token.remove_suffix(1);
  while (!token.empty() && std::isspace(static_cast<unsigned char>(token.front()))) token.remove_prefix(1);
  return token;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void Apply(std::string_view token, StartOptions& options) {
  switch (std::tolower(static_cast<unsigned char>(token.front()))) {
    case 's':
      options.setupMode = true;
      break;
    case 'p':
      // Only a single digit 0 to 6 right after "p" sets the profile; "p7" or a bare "p" leave
      // driverProfile as it was. bindingCheck is recomputed in every case.
      if (token.size() >= 2 && IsDigit(token[1]) && token[1] - '0' <= 6) options.driverProfile = token[1] - '0';
      options.bindingCheck = options.driverProfile != 0 && !options.setupMode;
      break;
    case 'm': {
      std::uint32_t mask = 0;
      const auto digits = token.substr(1);
      // The digits after "m" are read as hex, so "mff" gives 255. A bare "m" or "mzz" parses no
      // digits and leaves ispMask unset.
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), mask, 16);
      if (error == std::errc() && end != digits.data()) options.ispMask = mask;
      break;
    }
    case 'u':
      // Exactly one digit after "u" gives that kind, so "u3" gives 3. Anything else, such as "u"
      // or "u12", gives 2.
      options.updateKind = token.size() == 2 && IsDigit(token[1]) ? token[1] - '0' : 2;
      break;
    default:
      break;
  }
}

}  // namespace

StartOptions ParseStartOptions(std::string_view commandLine) {
  StartOptions options;
  std::size_t start = 0;
  // Using "<=" lets the piece after the last separator be parsed too; start then passes the size
  // and the loop ends.
  while (start <= commandLine.size()) {
    std::size_t end = commandLine.find_first_of("-/", start);
    if (end == std::string_view::npos) end = commandLine.size();
    const std::string_view token = Trimmed(commandLine.substr(start, end - start));
    if (!token.empty()) Apply(token, options);
    start = end + 1;
  }
  return options;
}

}  // namespace ratimo::check

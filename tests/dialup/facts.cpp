/*
 * Reads the guest's result file back into a map from name to value, then serves each value as raw
 * text or as a checked integer.
 */
#include "tests/dialup/facts.h"

#include <charconv>

namespace ratimo::dialup {

Facts Facts::Read(const std::filesystem::path& file) {
  Facts facts;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    // Lines without '=' are skipped, and the split is at the first '=', so a value may itself
    // contain '=' (for example "a=b=c" gives name "a", value "b=c").
    if (equals != std::string::npos)
      facts.values_[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return facts;
}

std::string Facts::Text(const std::string& name) const {
  const auto it = values_.find(name);
  // Absent and empty look the same here; Has tells them apart.
  return it == values_.end() ? std::string() : it->second;
}

std::optional<std::int64_t> Facts::Number(const std::string& name) const {
  const std::string text = Text(name);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must parse: "12x" or " 12" gives nullopt, while "-5" gives -5.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace ratimo::dialup

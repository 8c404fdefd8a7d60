/*
 * Splits D-Bus signatures into single types, makes zero values for them and names the type of a
 * value, covering only the six types of DispValue.
 */
#include "common/dispatch_signature.h"

namespace ratimo {

std::vector<std::string_view> SplitSignature(std::string_view signature) {
  std::vector<std::string_view> types;
  for (std::size_t i = 0; i < signature.size();) {
    // An 'a' takes one element type with it, so only flat arrays split correctly; a trailing lone
    // 'a' becomes a one-character type.
    const std::size_t length = signature[i] == 'a' ? 2 : 1;
    types.push_back(signature.substr(i, length));
    i += length;
  }
  return types;
}

std::vector<DispValue> EmptyValues(std::string_view signature) {
  std::vector<DispValue> values;
  // Any type other than i, u, b, s and as yields an empty int list.
  for (auto type : SplitSignature(signature)) {
    if (type == "i") values.emplace_back(std::int32_t{0});
    else if (type == "u") values.emplace_back(std::uint32_t{0});
    else if (type == "b") values.emplace_back(false);
    else if (type == "s") values.emplace_back(std::string());
    else if (type == "as") values.emplace_back(std::vector<std::string>());
    else values.emplace_back(std::vector<std::int32_t>());
  }
  return values;
}

std::string_view SignatureOf(const DispValue& value) {
  static constexpr std::string_view kTypes[] = {"i", "u", "b", "s", "as", "ai"};
  // The table's order follows the alternatives of DispValue, so index() picks the matching
  // signature.
  return kTypes[value.index()];
}

}  // namespace ratimo

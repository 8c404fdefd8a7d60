// Registration scripts: the sets of keys and string values a component writes into HKCR
// and removes again.
#pragma once
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace ratimo {

// "a\b\c" from {"a", "b", "c"}.
std::string JoinKey(std::initializer_list<std::string_view> parts);

struct RegSzEntry {
  std::string key;
  std::string name;  // "" = the key's default value
  std::string value;
};

// Writes every entry as REG_SZ (creating its key); stops at the first failure.
RegStatus WriteSzEntries(RegWriter& writer, RegRoot root, std::span<const RegSzEntry> entries);
// Deletes the keys with everything below them; keys that are not there are no failure.
RegStatus DeleteKeys(RegWriter& writer, RegRoot root, std::span<const std::string> keys);

}  // namespace ratimo

/*
 * Builds backslash key paths and applies lists of REG_SZ writes and key deletions through a
 * RegWriter, one call per item, with no transaction of their own.
 */
#include "platform/registry/reg_script.h"

namespace ratimo {

std::string JoinKey(std::initializer_list<std::string_view> parts) {
  std::string key;
  for (auto part : parts) {
    // An empty first part adds no separator: {"", "b"} gives "b".
    if (!key.empty()) key += '\\';
    key += part;
  }
  return key;
}

RegStatus WriteSzEntries(RegWriter& writer, RegRoot root, std::span<const RegSzEntry> entries) {
  for (const auto& entry : entries)
    if (RegStatus s = writer.SetValue(root, entry.key, entry.name, RegValue::Sz(entry.value)); s != REG_OK)
      return s;
  return REG_OK;
}

RegStatus DeleteKeys(RegWriter& writer, RegRoot root, std::span<const std::string> keys) {
  for (const auto& key : keys)
    if (RegStatus s = writer.DeleteKey(root, key); s != REG_OK && s != REG_NOT_FOUND) return s;
  return REG_OK;
}

}  // namespace ratimo

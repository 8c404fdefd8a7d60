/*
 * Builds RegValue byte layouts from typed inputs and reads them back: numbers little-endian,
 * strings as raw UTF-8 bytes. Reads check type and size and reuse SplitMultiSz and ValidValueData,
 * so data that those checks reject reads as nullopt.
 */
#include "platform/registry/reg_checks.h"
#include "platform/registry/registry.h"

namespace ratimo {
namespace {

std::vector<std::uint8_t> LittleEndian(std::uint64_t number, int bytes) {
  std::vector<std::uint8_t> data(bytes);
  // 0x12345678 over 4 bytes gives 78 56 34 12; bits beyond `bytes` bytes are dropped.
  for (int i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(number >> (8 * i));
  return data;
}

std::uint64_t FromLittleEndian(const std::vector<std::uint8_t>& data) {
  std::uint64_t number = 0;
  // Walks from the last byte down, so 78 56 34 12 becomes 0x12345678.
  for (std::size_t i = data.size(); i-- > 0;) number = (number << 8) | data[i];
  return number;
}

}  // namespace

std::string_view RegRootName(RegRoot root) {
  switch (root) {
    case RegRoot::HKLM: return "HKEY_LOCAL_MACHINE";
    case RegRoot::HKCU: return "HKEY_CURRENT_USER";
    case RegRoot::HKCR: return "HKEY_CLASSES_ROOT";
  }
  // Reached only for a value outside the enum.
  return "?";
}

RegValue RegValue::Sz(std::string_view text, RegType type) {
  return {type, std::vector<std::uint8_t>(text.begin(), text.end())};
}

RegValue RegValue::Dword(std::uint32_t number) { return {RegType::DWORD, LittleEndian(number, 4)}; }

RegValue RegValue::Qword(std::uint64_t number) { return {RegType::QWORD, LittleEndian(number, 8)}; }

RegValue RegValue::MultiSz(const std::vector<std::string>& strings) {
  RegValue value{RegType::MULTI_SZ, {}};
  for (const std::string& text : strings) {
    value.data.insert(value.data.end(), text.begin(), text.end());
    value.data.push_back(0);
  }
  // {"a", "b"} gives a 0 b 0 0, and no strings give a single 0.
  value.data.push_back(0);
  return value;
}

RegValue RegValue::Binary(std::vector<std::uint8_t> bytes) { return {RegType::BINARY, std::move(bytes)}; }

std::optional<std::string> RegValue::AsString() const {
  if (type == RegType::SZ || type == RegType::EXPAND_SZ) {
    // A string value with a NUL inside counts as malformed.
    if (!ValidValueData(*this)) return std::nullopt;
    return std::string(data.begin(), data.end());
  }
  if (type != RegType::MULTI_SZ) return std::nullopt;
  auto strings = AsMultiSz();
  if (!strings) return std::nullopt;
  // A well-formed MULTI_SZ without strings ("\0") reads as the empty string.
  return strings->empty() ? std::string() : strings->front();
}

std::optional<std::uint32_t> RegValue::AsDword() const {
  if (type != RegType::DWORD || data.size() != 4) return std::nullopt;
  return static_cast<std::uint32_t>(FromLittleEndian(data));
}

std::optional<std::uint64_t> RegValue::AsQword() const {
  if (type != RegType::QWORD || data.size() != 8) return std::nullopt;
  return FromLittleEndian(data);
}

std::optional<std::vector<std::string>> RegValue::AsMultiSz() const {
  if (type != RegType::MULTI_SZ) return std::nullopt;
  return SplitMultiSz(data);
}

}  // namespace ratimo

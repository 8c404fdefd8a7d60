/*
 * Converts the 584-byte little-endian settings record to and from UiProfile. Tables pair each
 * field's byte offset with a member pointer, so encoding and decoding walk the same offsets.
 * Decoding lays the stored bytes over the encoded defaults, so fields a short record does not
 * reach keep their defaults. The decoded mode and options page are then forced into range.
 * ApplyMachineValues fills the scale maxima afterwards.
 */
#include "ui/core/ui_profile.h"

#include <algorithm>
#include <cstring>

namespace ratimo::ui {
namespace {

constexpr std::size_t kAdapterBytes = 256;

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  // Least significant byte first, whatever the host's byte order.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
  return value;
}

void PutText(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& text) {
  const std::string fitted = FitAdapterField(text);
  // The field is already zero-filled and the fitted text has at most 255 bytes, so a NUL always
  // remains inside the 256-byte field.
  std::memcpy(bytes.data() + at, fitted.data(), fitted.size());
}

// Up to the first NUL; a field without one ends at its last byte but one, as it was written.
std::string GetText(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  const auto* begin = reinterpret_cast<const char*>(bytes.data() + at);
  return std::string(begin, strnlen(begin, kAdapterBytes - 1));
}

// Where each field of the record lives.
struct IntField {
  std::size_t offset;
  std::int32_t UiProfile::*member;
};
struct WordField {
  std::size_t offset;
  std::uint32_t UiProfile::*member;
};
struct TextField {
  std::size_t offset;
  std::string UiProfile::*member;
};
// Offsets are byte positions in the record; the gaps 556..567 and 580..583 travel raw through the
// reserved arrays.
constexpr IntField kInts[] = {
    {4, &UiProfile::startWithSystem}, {8, &UiProfile::optionsPage}, {16, &UiProfile::optimized},
    {20, &UiProfile::maxRx},          {24, &UiProfile::maxTx},      {548, &UiProfile::logging},
    {552, &UiProfile::autoUpdate},    {568, &UiProfile::tapiMonitor}, {572, &UiProfile::mode},
    {576, &UiProfile::product},
};
constexpr WordField kWords[] = {{12, &UiProfile::displayFlags}, {28, &UiProfile::accessBits}, {288, &UiProfile::configCopy}};
constexpr TextField kTexts[] = {{32, &UiProfile::lanAdapter}, {292, &UiProfile::satelliteAdapter}};

}  // namespace

std::string FitAdapterField(std::string text) {
  if (text.size() < kAdapterBytes) return text;
  std::size_t end = kAdapterBytes - 1;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

std::vector<std::uint8_t> EncodeProfile(const UiProfile& p) {
  std::vector<std::uint8_t> bytes(kProfileSize, 0);
  PutU32(bytes, 0, kProfileSize);
  for (const auto& f : kInts) PutU32(bytes, f.offset, static_cast<std::uint32_t>(p.*f.member));
  for (const auto& f : kWords) PutU32(bytes, f.offset, p.*f.member);
  for (const auto& f : kTexts) PutText(bytes, f.offset, p.*f.member);
  std::copy(p.reserved556.begin(), p.reserved556.end(), bytes.begin() + 556);
  std::copy(p.reserved580.begin(), p.reserved580.end(), bytes.begin() + 580);
  return bytes;
}

UiProfile DecodeProfile(const std::optional<std::vector<std::uint8_t>>& stored) {
  UiProfile p;
  if (stored) {
    std::vector<std::uint8_t> bytes = EncodeProfile(p);
    const std::size_t length = std::min(stored->size(), kProfileSize);
    std::copy_n(stored->begin(), length, bytes.begin());
    for (const auto& f : kInts) p.*f.member = static_cast<std::int32_t>(GetU32(bytes, f.offset));
    for (const auto& f : kWords) p.*f.member = GetU32(bytes, f.offset);
    for (const auto& f : kTexts) p.*f.member = GetText(bytes, f.offset);
    std::copy_n(bytes.begin() + 556, 12, p.reserved556.begin());
    std::copy_n(bytes.begin() + 580, 4, p.reserved580.begin());
    // For example, a stored 560-byte record: autoUpdate is read from bytes 552..555 but then
    // forced to 1, and tapiMonitor at 568 is set to 1 as well.
    if (length <= 562) p.autoUpdate = 1;
    if (length < 576) p.tapiMonitor = 1;
  }
  // This also runs when nothing is stored; the default 1 already lies in 1..3.
  p.mode = std::clamp(p.mode, 1, 3);
  // The sheet opens on this page: a damaged record must not point past the last one.
  if (p.optionsPage < 0 || p.optionsPage >= kOptionsPages) p.optionsPage = 0;
  return p;
}

void ApplyMachineValues(UiProfile& p, const MachineValues& m) {
  // Only the high 16 bits of the configurations are compared. A change in the low word alone is
  // not new, and a machine config of 0 never is.
  const bool newConfig = m.config != 0 && (m.config >> 16) != (p.configCopy >> 16);
  // The gauges divide by the maxima: a negative one counts as missing, like 0.
  if (p.maxRx > 0 && p.maxTx > 0 && !newConfig) return;
  const std::uint32_t storedRx = m.maxRx.value_or(0), storedTx = m.maxTx.value_or(0);
  // A stored value below 128 falls back to 768, and larger ones are capped at 8000: 10000 becomes
  // 8000, 100 becomes 768.
  p.maxRx = storedRx >= 128 ? static_cast<std::int32_t>(std::min<std::uint32_t>(storedRx, 8000)) : 768;
  // The send maximum never exceeds the receive maximum. A stored 1000 against 768 becomes 768, and
  // below 128 it becomes 128.
  p.maxTx = storedTx >= 128 && p.maxRx >= 128
                ? static_cast<std::int32_t>(std::min<std::uint32_t>(storedTx, static_cast<std::uint32_t>(p.maxRx)))
                : 128;
  if (newConfig) p.autoUpdate = 1;
  p.configCopy = m.config;
}

}  // namespace ratimo::ui

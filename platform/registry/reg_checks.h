// Checks of names and data before they reach the store, so every backend rejects the same
// input with REG_INVALID.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

namespace ratimo {

inline constexpr std::size_t kMaxKeyNameChars = 255;
inline constexpr std::size_t kMaxValueNameChars = 16383;

// The components of a key path ("" gives none); nullopt for an empty component, a component
// longer than kMaxKeyNameChars, or a NUL.
std::optional<std::vector<std::string>> SplitKeyPath(std::string_view path);

bool ValidValueName(std::string_view name);

// Known type; DWORD 4 and QWORD 8 bytes; strings without NUL; MULTI_SZ well formed.
bool ValidValueData(const RegValue& value);

// The strings of MULTI_SZ data; nullopt when it is not terminated as described in RegValue
// or holds an empty string.
std::optional<std::vector<std::string>> SplitMultiSz(const std::vector<std::uint8_t>& data);

}  // namespace ratimo

// The texts of ratimo-reg: key and type names, value data as typed on the command line, as
// shown by query and as written by export.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace ratimo {

struct KeyArgument {
  RegRoot root;
  std::string key;  // below the root, "" for the root itself
};

// "HKLM\...", "HKEY_LOCAL_MACHINE\..." (also HKCU, HKCR), case-insensitive.
std::optional<KeyArgument> ParseKeyArgument(std::string_view text);
std::string FullKeyName(RegRoot root, std::string_view key);

std::string_view TypeName(RegType type);  // "REG_SZ", ...
std::optional<RegType> ParseTypeName(std::string_view text);

// /d data for /t type: numbers decimal or 0x-hex, binary as hex digits, MULTI_SZ split at
// `separator`. nullopt when the data does not fit the type.
std::optional<RegValue> ParseData(RegType type, std::string_view data, std::string_view separator);

// As query shows it: numbers 0x-hex, binary hex digits, MULTI_SZ joined with "\0".
std::string ShowData(const RegValue& value);

// One export line: "name"=data in the .reg manner (@ for the default value; strings quoted,
// dword:, hex(b): for QWORD, hex(2)/hex(7) for EXPAND_SZ/MULTI_SZ, hex: for BINARY; bytes
// as stored, so strings stay UTF-8).
std::string ExportLine(std::string_view name, const RegValue& value);

}  // namespace ratimo

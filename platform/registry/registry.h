// The machine's and the user's configuration store: a hierarchy of keys holding typed
// values, kept in SQLite files. Key and value names compare case-insensitively (ASCII).
// Every call is one transaction; Transact() groups several writes into one.
//
// Files: HKLM in MachineStateDir()/registry.db, HKCU in UserConfigDir()/registry.db
// (platform/paths.h); HKCR is HKLM\SOFTWARE\Classes.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ratimo {

enum class RegRoot { HKLM, HKCU, HKCR };

// "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT".
std::string_view RegRootName(RegRoot root);

enum class RegType : std::uint32_t {
  SZ = 1,
  EXPAND_SZ = 2,  // stored and returned unexpanded
  BINARY = 3,
  DWORD = 4,
  MULTI_SZ = 7,
  QWORD = 11,
};

// Win32-style status codes, so callers can keep their error handling.
enum RegStatus : std::int32_t {
  REG_OK = 0,
  REG_NOT_FOUND = 2,       // ERROR_FILE_NOT_FOUND: no such key or value
  REG_ACCESS_DENIED = 5,   // the store's file cannot be written
  REG_INVALID = 87,        // ERROR_INVALID_PARAMETER: bad name or data
  REG_BAD_DB = 1009,       // ERROR_BADDB: the file is damaged; it is left untouched
  REG_IO_ERROR = 1016,     // ERROR_REGISTRY_IO_FAILED
};

struct RegValue {
  RegType type = RegType::SZ;
  // Raw bytes: strings UTF-8 without terminator, numbers little-endian; MULTI_SZ as every
  // string followed by NUL and one more NUL at the end ("\0" alone for no strings). Empty
  // strings cannot be part of a MULTI_SZ: SetValue rejects data that holds one.
  std::vector<std::uint8_t> data;

  static RegValue Sz(std::string_view text, RegType type = RegType::SZ);
  static RegValue Dword(std::uint32_t number);
  static RegValue Qword(std::uint64_t number);
  static RegValue MultiSz(const std::vector<std::string>& strings);
  static RegValue Binary(std::vector<std::uint8_t> bytes);

  // Typed reads; nullopt when the type does not fit (SZ/EXPAND_SZ for strings, the first
  // string of a MULTI_SZ counts as a string too; DWORD for Dword, QWORD for Qword) or the
  // data is malformed.
  std::optional<std::string> AsString() const;
  std::optional<std::uint32_t> AsDword() const;
  std::optional<std::uint64_t> AsQword() const;
  std::optional<std::vector<std::string>> AsMultiSz() const;
};

// The write operations, alone or inside a transaction. Names: a key path is made of
// components separated by backslashes ("" is the root itself), each 1 to 255 characters;
// value names are 0 ("" = the default value) to 16383 characters; no NUL anywhere. Bad
// names or data give REG_INVALID, a missing key or value REG_NOT_FOUND.
class RegWriter {
 public:
  virtual ~RegWriter() = default;
  virtual RegStatus CreateKey(RegRoot root, std::string_view key) = 0;
  // Creates the key when missing; an existing value keeps its name's case and its place in
  // the enumeration order.
  virtual RegStatus SetValue(RegRoot root, std::string_view key, std::string_view name,
                             const RegValue& value) = 0;
  virtual RegStatus DeleteValue(RegRoot root, std::string_view key, std::string_view name) = 0;
  // With all subkeys; a root cannot be deleted (REG_INVALID).
  virtual RegStatus DeleteKey(RegRoot root, std::string_view key) = 0;
};

class Registry : public RegWriter {
 public:
  // The store at the standard places (see above).
  static std::unique_ptr<Registry> OpenDefault();
  // A store whose HKLM and HKCU files are the given ones (tests, tools). Files are opened
  // on first use; reads never create them, the first write creates the file and its missing
  // folders (machine: 0755/0644, user: 0700/0600). A file that is damaged or is not a
  // registry file gives REG_BAD_DB and stays as it is.
  static std::unique_ptr<Registry> Open(std::filesystem::path machineFile,
                                        std::filesystem::path userFile);

  // The one way to read a value; REG_NOT_FOUND when it or its key is missing.
  virtual RegStatus QueryValue(RegRoot root, std::string_view key, std::string_view name,
                               RegValue& out) = 0;
  // QueryValue for callers that need no status: nullopt for any failure.
  std::optional<RegValue> GetValue(RegRoot root, std::string_view key, std::string_view name);
  // A DWORD value; nullopt when it is missing or of another type.
  std::optional<std::uint32_t> GetDword(RegRoot root, std::string_view key, std::string_view name);
  virtual bool KeyExists(RegRoot root, std::string_view key) = 0;
  // Subkey and value names one by one in a stable order (by creation); index past the end:
  // REG_NOT_FOUND.
  virtual RegStatus EnumKey(RegRoot root, std::string_view key, std::uint32_t index,
                            std::string& name) = 0;
  virtual RegStatus EnumValue(RegRoot root, std::string_view key, std::uint32_t index,
                              std::string& name, RegValue& value) = 0;
  // Every subkey name by EnumKey, for callers that need no status; empty when the key is
  // missing or cannot be read.
  std::vector<std::string> SubKeys(RegRoot root, std::string_view key);
  // Runs `writes` in one transaction; any status other than REG_OK rolls all of it back.
  // The writes must stay in root's file (HKLM and HKCR share one): others give REG_INVALID.
  // Calls of this object from inside `writes` join the transaction.
  virtual RegStatus Transact(RegRoot root, const std::function<RegStatus(RegWriter&)>& writes) = 0;
  // The text of the last failure, naming the file for REG_BAD_DB and I/O errors.
  virtual std::string LastErrorText() const = 0;
};

}  // namespace ratimo

// One registry file: a tree of keys with typed values in one SQLite database. Key paths are
// already split and checked (reg_checks.h); the empty path is the file's root key.
#pragma once
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace ratimo {

using KeyPath = std::vector<std::string>;

class RegistryFile {
 public:
  // Who may read the file decides the modes of new folders and of the file itself.
  enum class Audience { Everyone, Owner };

  RegistryFile(std::filesystem::path path, Audience audience);
  ~RegistryFile();
  RegistryFile(const RegistryFile&) = delete;
  RegistryFile& operator=(const RegistryFile&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Why the last call failed, for failures of the file itself (not REG_NOT_FOUND).
  const std::string& ErrorText() const { return errorText_; }

  RegStatus CreateKey(const KeyPath& key);
  RegStatus SetValue(const KeyPath& key, const std::string& name, const RegValue& value);
  RegStatus DeleteValue(const KeyPath& key, const std::string& name);
  RegStatus DeleteKey(const KeyPath& key);  // with its subkeys; never the root
  RegStatus QueryValue(const KeyPath& key, const std::string& name, RegValue& out);
  RegStatus KeyExists(const KeyPath& key);
  RegStatus EnumKey(const KeyPath& key, std::uint32_t index, std::string& name);
  RegStatus EnumValue(const KeyPath& key, std::uint32_t index, std::string& name, RegValue& value);
  // `body` runs inside one write transaction (nested calls become savepoints); a status
  // other than REG_OK rolls it back and is returned.
  RegStatus Transact(const std::function<RegStatus()>& body);

 private:
  class Statement;

  RegStatus Run(bool write, const std::function<RegStatus()>& body);
  RegStatus Connect(bool write);
  RegStatus CreateFile();
  RegStatus OpenDatabase();
  RegStatus CheckContent();
  RegStatus CreateSchema();
  RegStatus Exec(const char* sql);
  RegStatus Fail(int rc, const char* doing);
  void Close();
  Statement Prepare(const char* sql);

  // Walks `key` from the root, making missing keys when `create`, else REG_NOT_FOUND.
  RegStatus WalkKey(const KeyPath& key, bool create, sqlite3_int64& id);
  enum class Access { Read, Change, Create };  // Create: missing keys are made
  // Runs `body` with the id of `key`, all in one transaction.
  RegStatus OnKey(Access access, const KeyPath& key, const std::function<RegStatus(sqlite3_int64)>& body);

  std::filesystem::path path_;
  Audience audience_;
  sqlite3* db_ = nullptr;
  bool hasSchema_ = false;
  int depth_ = 0;  // open transactions and savepoints
  std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
  std::string errorText_;
};

}  // namespace ratimo

// Registry on two SQLite files: HKLM (with HKCR inside it) and HKCU.
#include <mutex>
#include <utility>

#include "platform/paths.h"
#include "platform/registry/reg_checks.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_file.h"

namespace ratimo {
namespace {

// Path of HKCR inside the machine file: Locate puts these two components in front of every HKCR
// key, so HKCR and HKLM\SOFTWARE\Classes name the same keys.
constexpr const char* kClassesKey[] = {"SOFTWARE", "Classes"};

// Wraps text in the German low and high quotation marks used by the messages below.
std::string Quoted(std::string_view text) { return "\u201E" + std::string(text) + "\u201C"; }

// Registry over two RegistryFile objects behind one recursive mutex: HKCU goes to the user file,
// HKLM and HKCR to the machine file. Each public call validates names, maps the key to a file and
// a full path, and runs one RegistryFile call. On failure it leaves a German message in
// lastError_, and it refuses writes while a Transact on the other file is running.
class SqliteRegistry final : public Registry {
 public:
  SqliteRegistry(std::filesystem::path machineFile, std::filesystem::path userFile)
      : machine_(std::move(machineFile), RegistryFile::Audience::Everyone),
        user_(std::move(userFile), RegistryFile::Audience::Owner) {}

  RegStatus CreateKey(RegRoot root, std::string_view key) override {
    std::lock_guard lock(mutex_);
    return Write(root, key, [&](RegistryFile& file, const KeyPath& path) { return file.CreateKey(path); });
  }

  RegStatus SetValue(RegRoot root, std::string_view key, std::string_view name, const RegValue& value) override {
    std::lock_guard lock(mutex_);
    // Only the first 64 characters of a refused name go into the message.
    if (!ValidValueName(name)) return Invalid("Ungültiger Wertname " + Quoted(name.substr(0, 64)) + ".");
    if (!ValidValueData(value)) {
      return Invalid("Ungültige Daten für den Wert " + Quoted(name) + " (Typ " +
                     std::to_string(static_cast<std::uint32_t>(value.type)) + ").");
    }
    return Write(root, key, [&](RegistryFile& file, const KeyPath& path) {
      return file.SetValue(path, std::string(name), value);
    });
  }

  RegStatus DeleteValue(RegRoot root, std::string_view key, std::string_view name) override {
    std::lock_guard lock(mutex_);
    if (!ValidValueName(name)) return Invalid("Ungültiger Wertname " + Quoted(name.substr(0, 64)) + ".");
    RegStatus status = Write(root, key, [&](RegistryFile& file, const KeyPath& path) {
      return file.DeleteValue(path, std::string(name));
    });
    // REG_NOT_FOUND from the file carries no text, so NoteMissing writes one naming the root, the
    // key and the value.
    return NoteMissing(status, root, key, name);
  }

  RegStatus DeleteKey(RegRoot root, std::string_view key) override {
    std::lock_guard lock(mutex_);
    // An empty key is the root itself, which RegistryFile::DeleteKey never removes; refusing it
    // here gives a message that names the root.
    if (key.empty()) return Invalid("Der Stammschlüssel " + std::string(RegRootName(root)) + " kann nicht gelöscht werden.");
    RegStatus status = Write(root, key, [&](RegistryFile& file, const KeyPath& path) { return file.DeleteKey(path); });
    return NoteMissing(status, root, key, std::nullopt);
  }


  RegStatus QueryValue(RegRoot root, std::string_view key, std::string_view name, RegValue& out) override {
    std::lock_guard lock(mutex_);
    if (!ValidValueName(name)) return Invalid("Ungültiger Wertname " + Quoted(name.substr(0, 64)) + ".");
    RegStatus status = Read(root, key, [&](RegistryFile& file, const KeyPath& path) {
      return file.QueryValue(path, std::string(name), out);
    });
    return NoteMissing(status, root, key, name);
  }

  bool KeyExists(RegRoot root, std::string_view key) override {
    std::lock_guard lock(mutex_);
    // The HKLM and HKCU roots are file roots and count as present without opening a file; the HKCR
    // root is SOFTWARE\Classes in the machine file and may be absent, so it is looked up.
    if (key.empty() && root != RegRoot::HKCR) return true;
    RegStatus status = Read(root, key, [&](RegistryFile& file, const KeyPath& path) { return file.KeyExists(path); });
    return NoteMissing(status, root, key, std::nullopt) == REG_OK;
  }

  RegStatus EnumKey(RegRoot root, std::string_view key, std::uint32_t index, std::string& name) override {
    std::lock_guard lock(mutex_);
    RegStatus status = Read(root, key, [&](RegistryFile& file, const KeyPath& path) {
      return file.EnumKey(path, index, name);
    });
    return NoteMissing(status, root, key, std::nullopt);
  }

  RegStatus EnumValue(RegRoot root, std::string_view key, std::uint32_t index, std::string& name,
                      RegValue& value) override {
    std::lock_guard lock(mutex_);
    RegStatus status = Read(root, key, [&](RegistryFile& file, const KeyPath& path) {
      return file.EnumValue(path, index, name, value);
    });
    return NoteMissing(status, root, key, std::nullopt);
  }

  // Runs `writes` inside one transaction of the file that owns `root`, handing it this registry as
  // the RegWriter, so writes re-enter the public methods and take the recursive mutex again on the
  // same thread. A nested Transact on the same file becomes a savepoint; one on the other file is
  // refused.
  RegStatus Transact(RegRoot root, const std::function<RegStatus(RegWriter&)>& writes) override {
    std::lock_guard lock(mutex_);
    RegistryFile& file = FileOf(root);
    if (transactionFile_ && transactionFile_ != &file) return CrossFile();
    // The outer file is kept and restored afterwards, so after a nested call the outer transaction
    // still blocks the other file.
    RegistryFile* outer = std::exchange(transactionFile_, &file);
    bool writesFailed = false;
    RegStatus status = file.Transact([&] {
      RegStatus result = writes(*this);
      // Records whether the failure came from the body, whose write already set lastError_, or
      // from the file itself.
      writesFailed = result != REG_OK;
      return result;
    });
    transactionFile_ = outer;
    // A failed write has described itself already; otherwise the file tells what went wrong.
    if (status != REG_OK && !writesFailed) lastError_ = file.ErrorText();
    return status;
  }

  std::string LastErrorText() const override {
    std::lock_guard lock(mutex_);
    return lastError_;
  }

 private:
  using Operation = std::function<RegStatus(RegistryFile&, const KeyPath&)>;

  // HKLM and HKCR share the machine file.
  RegistryFile& FileOf(RegRoot root) { return root == RegRoot::HKCU ? user_ : machine_; }

  RegStatus Invalid(std::string text) {
    lastError_ = std::move(text);
    return REG_INVALID;
  }

  RegStatus CrossFile() {
    return Invalid("Eine Transaktion umfasst nur die Schlüssel einer Registrierungsdatei.");
  }

  // The file and the full path below its root; HKCR lives under HKLM\SOFTWARE\Classes.
  RegStatus Locate(RegRoot root, std::string_view key, RegistryFile*& file, KeyPath& path) {
    auto components = SplitKeyPath(key);
    // At most 300 characters of a refused key are quoted.
    if (!components) return Invalid("Ungültiger Schlüsselname " + Quoted(key.substr(0, 300)) + ".");
    path.clear();
    // For HKCR and key components A, B the path becomes SOFTWARE, Classes, A, B; for other roots
    // it is the components alone, and empty for the root.
    if (root == RegRoot::HKCR) path.assign(std::begin(kClassesKey), std::end(kClassesKey));
    path.insert(path.end(), components->begin(), components->end());
    file = &FileOf(root);
    return REG_OK;
  }

  // Reads skip the cross-file check, so a Transact body may still read the other file.
  RegStatus Read(RegRoot root, std::string_view key, const Operation& operation) {
    RegistryFile* file;
    KeyPath path;
    RegStatus status = Locate(root, key, file, path);
    if (status != REG_OK) return status;
    return Finish(operation(*file, path), *file);
  }

  RegStatus Write(RegRoot root, std::string_view key, const Operation& operation) {
    RegistryFile* file;
    KeyPath path;
    RegStatus status = Locate(root, key, file, path);
    if (status != REG_OK) return status;
    // Inside a Transact on one file, a write to the other would fall outside that transaction, so
    // it is refused.
    if (transactionFile_ && transactionFile_ != file) return CrossFile();
    return Finish(operation(*file, path), *file);
  }

  RegStatus Finish(RegStatus status, const RegistryFile& file) {
    // REG_NOT_FOUND is left for NoteMissing, which knows the names the caller typed; other
    // failures take the file's own text.
    if (status != REG_OK && status != REG_NOT_FOUND) lastError_ = file.ErrorText();
    return status;
  }

  // Describes a missing key, or a missing value when `name` is given.
  RegStatus NoteMissing(RegStatus status, RegRoot root, std::string_view key,
                        std::optional<std::string_view> name) {
    if (status != REG_NOT_FOUND) return status;
    // The root name, then a backslash and the key unless the key is empty.
    std::string where = std::string(RegRootName(root)) + (key.empty() ? "" : "\\") + std::string(key);
    if (!name) {
      lastError_ = "Der Schlüssel " + Quoted(where) + " wurde nicht gefunden.";
    } else {
      // An empty value name is the default value, shown as (Standard).
      lastError_ = "Der Wert " + Quoted(name->empty() ? "(Standard)" : *name) + " unter " + Quoted(where) +
                   " wurde nicht gefunden.";
    }
    return status;
  }

  RegistryFile machine_;
  RegistryFile user_;
  // Recursive because Transact holds the lock while its body calls SetValue, DeleteValue and the
  // readers.
  mutable std::recursive_mutex mutex_;
  RegistryFile* transactionFile_ = nullptr;  // the file of the running Transact()
  std::string lastError_;
};

}  // namespace

// Any failure, an invalid name as well as a missing value, becomes nullopt; the reason stays in
// LastErrorText.
std::optional<RegValue> Registry::GetValue(RegRoot root, std::string_view key, std::string_view name) {
  RegValue value;
  if (QueryValue(root, key, name, value) != REG_OK) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> Registry::GetDword(RegRoot root, std::string_view key, std::string_view name) {
  auto value = GetValue(root, key, name);
  // Also nullopt when the stored value gives no DWORD through AsDword.
  return value ? value->AsDword() : std::nullopt;
}

std::vector<std::string> Registry::SubKeys(RegRoot root, std::string_view key) {
  std::vector<std::string> names;
  std::string name;
  // Any status other than REG_OK ends the list, so a missing key and a failing file both give the
  // names read so far.
  for (std::uint32_t i = 0; EnumKey(root, key, i, name) == REG_OK; ++i) names.push_back(name);
  return names;
}

std::unique_ptr<Registry> Registry::Open(std::filesystem::path machineFile, std::filesystem::path userFile) {
  return std::make_unique<SqliteRegistry>(std::move(machineFile), std::move(userFile));
}

std::unique_ptr<Registry> Registry::OpenDefault() {
  // Both files are called registry.db, one in the machine state folder and one in the user config
  // folder.
  return Open(MachineStateDir() / "registry.db", UserConfigDir() / "registry.db");
}

}  // namespace ratimo

// The store's files: where they live, several processes at once, damaged files.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "platform/registry/registry.h"
#include "tests/registry/temp_dir.h"

namespace ratimo {
namespace {

// Short aliases for the two roots used here.
constexpr RegRoot HKLM = RegRoot::HKLM;
constexpr RegRoot HKCU = RegRoot::HKCU;

// Whole file as a byte string; empty if the file cannot be opened.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file's contents. The stream is a temporary, so it is flushed and closed at the end
// of the statement.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Permission bits plus the setuid, setgid and sticky bits. If stat fails, the zeroed info gives 0.
unsigned Mode(const std::filesystem::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Sets an environment variable for one scope and puts the old state back.
class ScopedEnv {
 public:
  // Records whether the variable existed, because a variable that was unset must be unset again,
  // not set to an empty string.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // The pointer itself is stored, so it must outlive this object; a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

// With RATIMO_ROOT set, OpenDefault keeps HKLM below root/var/lib/ratimo and HKCU below
// root/home/<login>/.config/ratimo, with fixed modes for each directory and file.
TEST(RegistryFiles, RatimoRootHoldsTheMachineAndTheUserFile) {
  TempDir dir;
  ScopedEnv root("RATIMO_ROOT", dir.Path().string());
  // Under umask 027, a mode of 0644 would become 0640 and 0755 would become 0750. The expected
  // modes below hold only if the store's modes do not depend on the umask.
  const mode_t oldMask = umask(027);  // must not change the modes the files are made with
  auto registry = Registry::OpenDefault();
  const RegStatus machine = registry->SetValue(HKLM, "SOFTWARE\\Kestrona", "A", RegValue::Dword(1));
  const RegStatus user = registry->SetValue(HKCU, "Software\\Kestrona", "B", RegValue::Dword(2));
  // The mask is restored before any ASSERT can return early, so a failure does not carry it into
  // later tests.
  umask(oldMask);
  ASSERT_EQ(machine, REG_OK) << registry->LastErrorText();
  ASSERT_EQ(user, REG_OK) << registry->LastErrorText();

  const auto machineDir = dir.Path() / "var/lib/ratimo";
  // The user part of the path is the login name of the effective user.
  const auto userDir = dir.Path() / "home" / getpwuid(geteuid())->pw_name / ".config/ratimo";
  EXPECT_EQ(Mode(dir.Path() / "var"), 0755u);
  EXPECT_EQ(Mode(machineDir), 0755u);
  EXPECT_EQ(Mode(machineDir / "registry.db"), 0644u);
  // The machine directories and file can be read by all, while the home part and the user file are
  // private to their owner.
  EXPECT_EQ(Mode(dir.Path() / "home"), 0700u);
  EXPECT_EQ(Mode(userDir), 0700u);
  EXPECT_EQ(Mode(userDir / "registry.db"), 0600u);

  // HKCU is in its own file, HKLM (and so HKCR) in the machine file.
  auto machineOnly = Registry::Open(machineDir / "registry.db", dir.Path() / "none.db");
  EXPECT_TRUE(machineOnly->GetValue(HKLM, "SOFTWARE\\Kestrona", "A"));
  EXPECT_FALSE(machineOnly->GetValue(HKCU, "Software\\Kestrona", "B"));
  auto userOnly = Registry::Open(dir.Path() / "none.db", userDir / "registry.db");
  EXPECT_TRUE(userOnly->GetValue(HKCU, "Software\\Kestrona", "B"));
}

// Writes `count` values, each in its own call, and exits with 0 only if all succeeded.
[[noreturn]] void WriterProcess(const std::filesystem::path& file, int writer, int count) {
  auto registry = Registry::Open(file, file.parent_path() / "user.db");
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(i);
    // Each SetValue is a separate write, so the two writers interleave on one file and one key. A
    // locking problem shows up as a non-OK status or a missing read-back.
    if (registry->SetValue(HKLM, "SOFTWARE\\Shared", name, RegValue::Dword(i)) != REG_OK) ++failures;
    if (!registry->GetValue(HKLM, "SOFTWARE\\Shared", name)) ++failures;
  }
  _exit(failures == 0 ? 0 : 1);
}

// Two children each write 200 values into one key. Afterwards all 400 must be present with their
// data, and SOFTWARE must hold exactly one subkey.
TEST(RegistryFiles, TwoProcessesWriteIntoOneKeyAtOnce) {
  TempDir dir;
  const auto file = dir.Path() / "registry.db";  // not there yet: both race to create it
  constexpr int kWriters = 2;
  constexpr int kValues = 200;
  pid_t children[kWriters];
  for (int writer = 0; writer < kWriters; ++writer) {
    children[writer] = fork();
    // fork returns -1 on failure, which this check catches in the parent.
    ASSERT_GE(children[writer], 0);
    if (children[writer] == 0) WriterProcess(file, writer, kValues);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A non-zero exit or a signal counts as a failed writer. status is printed raw.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed, status " << status;
  }
  auto registry = Registry::Open(file, dir.Path() / "user.db");
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int i = 0; i < kValues; ++i) {
      const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(i);
      auto value = registry->GetValue(HKLM, "SOFTWARE\\Shared", name);
      ASSERT_TRUE(value) << name;
      EXPECT_EQ(value->AsDword(), static_cast<std::uint32_t>(i));
    }
  }
  // Both writers created SOFTWARE\Shared at once, yet it exists only once.
  EXPECT_EQ(registry->SubKeys(HKLM, "SOFTWARE"), std::vector<std::string>{"Shared"});
}

// Builds a real registry file spread over several pages: 400 values of 100 bytes across 20 keys,
// which is 20 values per key. The registry is closed at the end of the inner scope, before its
// bytes are read.
std::string GoodRegistryBytes(const TempDir& dir) {
  const auto file = dir.Path() / "good.db";
  {
    auto registry = Registry::Open(file, dir.Path() / "unused.db");
    for (int i = 0; i < 400; ++i) {
      registry->SetValue(HKLM, "Key" + std::to_string(i % 20), "Value" + std::to_string(i),
                         RegValue::Sz(std::string(100, 'x')));
    }
  }
  return ReadBytes(file);
}

// A valid SQLite database with an unrelated table. It checks that a file which opens as a database
// but lacks the store's contents is still refused.
std::string ForeignDatabaseBytes(const TempDir& dir) {
  const auto file = dir.Path() / "foreign.db";
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('hello');", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return ReadBytes(file);
}

std::string RandomBytes(std::size_t size) {
  // The fixed seed 42 gives the same bytes on every run, so a failure can be reproduced.
  std::mt19937 random(42);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// Every kind of damage must make reads, writes, deletes and transactions return REG_BAD_DB and
// name the file in the error text. The file's bytes must be unchanged and no journal may be left.
TEST(RegistryFiles, DamagedFileIsReportedAndLeftAsItIs) {
  TempDir dir;
  const std::string good = GoodRegistryBytes(dir);
  // More than 16384 bytes, so the half cut and the overwrite from offset 4096 reach pages past the
  // start.
  ASSERT_GT(good.size(), 16384u);
  std::string scribbled = good;
  // Every seventh byte from offset 4096 on is overwritten; the first 4096 bytes stay intact.
  for (std::size_t i = 4096; i < scribbled.size(); i += 7) scribbled[i] = '\x5A';
  const std::pair<const char*, std::string> cases[] = {
      {"random bytes", RandomBytes(8192)},
      {"text", "Dies ist keine Datenbank.\n"},
      {"header only", good.substr(0, 100)},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"pages overwritten", scribbled},
      {"another program's database", ForeignDatabaseBytes(dir)},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    const auto file = dir.Path() / "registry.db";
    // Every case reuses one path, replacing the previous case's bytes.
    WriteBytes(file, bytes);
    auto registry = Registry::Open(file, dir.Path() / "user.db");

    std::string name;
    // Enumerating the root is the first access and must already detect the damage.
    EXPECT_EQ(registry->EnumKey(HKLM, "", 0, name), REG_BAD_DB);
    EXPECT_NE(registry->LastErrorText().find(file.string()), std::string::npos) << registry->LastErrorText();
    EXPECT_EQ(registry->SetValue(HKLM, "Key1", "New", RegValue::Dword(1)), REG_BAD_DB);
    EXPECT_EQ(registry->DeleteKey(HKLM, "Key1"), REG_BAD_DB);
    EXPECT_EQ(registry->Transact(HKLM, [](RegWriter& writer) { return writer.CreateKey(HKLM, "X"); }), REG_BAD_DB);
    EXPECT_NE(registry->LastErrorText().find(file.string()), std::string::npos) << registry->LastErrorText();
    // The registry is closed before comparing, so nothing done at close can change the file
    // unseen.
    registry.reset();
    EXPECT_TRUE(ReadBytes(file) == bytes) << "the file was changed";
    // An SQLite rollback journal beside the file would mean a write had started.
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
  }
}

// A symbolic link in the file's place must make the write fail rather than create the link's
// target.
TEST(RegistryFiles, LinkInPlaceOfTheFileIsNotFollowed) {
  TempDir dir;
  const auto target = dir.Path() / "elsewhere.db";
  const auto file = dir.Path() / "registry.db";
  std::filesystem::create_symlink(target, file);
  auto registry = Registry::Open(file, dir.Path() / "user.db");
  EXPECT_NE(registry->SetValue(HKLM, "K", "v", RegValue::Dword(1)), REG_OK);
  EXPECT_NE(registry->LastErrorText().find(file.string()), std::string::npos) << registry->LastErrorText();
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace ratimo

// ratimo-reg as built, run as its own process against a registry below RATIMO_ROOT.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/registry/temp_dir.h"

namespace ratimo {
namespace {

// Result of one tool run. exitCode stays -1 when the child did not exit normally, for example when
// a signal killed it, so checks for 0 or 1 fail then.
struct ToolResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Fixture that gives each test a fresh temporary directory. The tool's registry root is its "root"
// subdirectory, and the stdout and stderr captures sit beside it, outside that root.
class RegTool : public ::testing::Test {
 protected:
  // Runs ratimo-reg with `args`, stdin from /dev/null (so it never asks), RATIMO_ROOT = dir_.
  ToolResult Run(const std::vector<std::string>& args) {
    // Output goes into files in the temp dir, so the parent can just wait and then read. Each run
    // truncates the previous capture.
    const auto outFile = dir_.Path() / "stdout";
    const auto errFile = dir_.Path() / "stderr";
    // The child redirects its three standard streams, sets the root in its own environment only,
    // and replaces itself with the tool. The test process's environment is never touched.
    pid_t child = fork();
    if (child == 0) {
      int in = open("/dev/null", O_RDONLY);
      int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      setenv("RATIMO_ROOT", Root().c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(RATIMO_REG_BINARY)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      // execv does not search PATH, so RATIMO_REG_BINARY must name the binary by a usable path.
      // argv[0] is that same path.
      execv(argv[0], argv.data());
      // Reached only if execv failed. _exit skips the forked copy's atexit handlers and stdio
      // flushing, and 127 is neither 0 nor 1, so both result macros report it.
      _exit(127);
    }
    int status = 0;
    // Blocks until the tool finishes. The capture files are complete only after this.
    waitpid(child, &status, 0);
    ToolResult result;
    // Only a normal exit yields a code; a signal maps to -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = Slurp(outFile);
    result.err = Slurp(errFile);
    return result;
  }

  // The tool sees this directory as RATIMO_ROOT, and MachineFile mirrors where it keeps the
  // machine file below it.
  std::filesystem::path Root() const { return dir_.Path() / "root"; }
  std::filesystem::path MachineFile() const { return Root() / "var/lib/ratimo/registry.db"; }
  // Opens the machine file the tool writes, to check stored bytes directly. The user file path
  // lies outside the root, so it is not the tool's user file.
  std::unique_ptr<Registry> OpenMachine() const { return Registry::Open(MachineFile(), dir_.Path() / "user.db"); }

  static std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes. A missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TempDir dir_;
};

// On a non-zero exit, prints the tool's stderr to show why.
#define EXPECT_SUCCEEDS(result) EXPECT_EQ((result).exitCode, 0) << (result).err
// A failure must exit with 1 and start stderr with the prefix "Fehler: ". rfind from position 0
// returns 0 only when err begins with that prefix. stdout is printed if the exit code differs.
#define EXPECT_FAILS(result)                        \
  do {                                              \
    EXPECT_EQ((result).exitCode, 1) << (result).out; \
    EXPECT_EQ((result).err.rfind("Fehler: ", 0), 0u) << (result).err; \
  } while (0)

// Key in the tool's argument syntax: a short root name and backslash-separated components, one of
// them with a space. It is passed as one argv element with no shell quoting.
const char* const kKey = "HKLM\\SOFTWARE\\Kestrona\\Orvel Ratimo";

TEST_F(RegTool, EveryTypeGoesInAndComesOutAsWritten) {
  struct Case {
    const char* type;
    const char* data;
    RegValue stored;
    const char* shown;      // by query
    const char* exported;   // the export line
  };
  // data uses the tool's /d syntax, where a backslash followed by 0 separates MULTI_SZ strings.
  // shown is the query form: DWORD and QWORD in lower-case hex with 0x, binary in upper-case hex.
  // exported is the export line, where REG_SZ escapes quotes and backslashes and the other types
  // are written as byte lists. The lower-case "reg_dword" checks that type names are accepted in
  // any case.
  const Case cases[] = {
      {"REG_SZ", "Orvel \xC3\x84 \"q\" \\", RegValue::Sz("Orvel \xC3\x84 \"q\" \\"), "Orvel \xC3\x84 \"q\" \\",
       "\"V\"=\"Orvel \xC3\x84 \\\"q\\\" \\\\\""},
      {"REG_EXPAND_SZ", "%WINDIR%", RegValue::Sz("%WINDIR%", RegType::EXPAND_SZ), "%WINDIR%",
       "\"V\"=hex(2):25,57,49,4e,44,49,52,25"},
      {"REG_MULTI_SZ", "a\\0bc", RegValue::MultiSz({"a", "bc"}), "a\\0bc", "\"V\"=hex(7):61,00,62,63,00,00"},
      {"REG_DWORD", "0xFFFFFFFF", RegValue::Dword(0xFFFFFFFF), "0xffffffff", "\"V\"=dword:ffffffff"},
      {"reg_dword", "42", RegValue::Dword(42), "0x2a", "\"V\"=dword:0000002a"},
      {"REG_QWORD", "0x100000000", RegValue::Qword(0x100000000ull), "0x100000000",
       "\"V\"=hex(b):00,00,00,00,01,00,00,00"},
      {"REG_BINARY", "00ff7A", RegValue::Binary({0x00, 0xFF, 0x7A}), "00FF7A", "\"V\"=hex:00,ff,7a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // /f overwrites without asking. Every case needs it, since all of them reuse the value name V.
    EXPECT_SUCCEEDS(Run({"add", kKey, "/v", "V", "/t", c.type, "/d", c.data, "/f"}));
    // A new Registry is opened per case, so the check reads what the tool committed to the file.
    auto stored = OpenMachine()->GetValue(RegRoot::HKLM, "SOFTWARE\\Kestrona\\Orvel Ratimo", "V");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, c.stored.type);
    EXPECT_EQ(stored->data, c.stored.data);

    ToolResult query = Run({"query", kKey, "/v", "V"});
    EXPECT_SUCCEEDS(query);
    // Query prints the upper-case type name, so "reg_dword" is expected back as "REG_DWORD".
    std::string typeName = c.type;
    for (char& letter : typeName) letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // Query lines are indented by four spaces, with four spaces between name, type and data.
    EXPECT_NE(query.out.find("    V    " + typeName + "    " + c.shown + "\n"), std::string::npos) << query.out;
    ToolResult exported = Run({"export", "HKEY_LOCAL_MACHINE\\software"});
    EXPECT_SUCCEEDS(exported);
    // The header keeps "software" as spelled in the export request, and the deeper components as
    // they were stored.
    EXPECT_NE(exported.out.find("[HKEY_LOCAL_MACHINE\\software\\Kestrona\\Orvel Ratimo]\n" + std::string(c.exported) + "\n"),
              std::string::npos)
        << exported.out;
  }
  // After the loop only V remains. Once it is deleted, querying it must fail under the error
  // contract.
  EXPECT_SUCCEEDS(Run({"delete", kKey, "/v", "V", "/f"}));
  EXPECT_FAILS(Run({"query", kKey, "/v", "V"}));
}

// Keys added under HKCR are listed by a query of HKLM\SOFTWARE\Classes, while an export names them
// under the HKCR root it was given.
TEST_F(RegTool, KeysDefaultValuesAndClassesRoot) {
  // /ve addresses the default, empty-named value. With no /t, the type is REG_SZ, as the query
  // output shows.
  EXPECT_SUCCEEDS(Run({"add", "HKCR\\VRX.Ratmon\\CLSID", "/ve", "/d", "{C1}"}));
  // Adding a key with no value arguments only creates it. The long root name is accepted in lower
  // case.
  EXPECT_SUCCEEDS(Run({"add", "hkey_classes_root\\VRX.Ratmon\\CurVer"}));
  ToolResult query = Run({"query", "HKLM\\SOFTWARE\\Classes\\VRX.Ratmon", "/s"});
  EXPECT_SUCCEEDS(query);
  // A recursive query prints each key, then its values, then a blank line, with parents before
  // children. The default value is shown as "(Standard)".
  EXPECT_EQ(query.out,
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\VRX.Ratmon\n\n"
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\VRX.Ratmon\\CLSID\n"
            "    (Standard)    REG_SZ    {C1}\n\n"
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\VRX.Ratmon\\CurVer\n\n");
  ToolResult exported = Run({"export", "HKCR\\VRX.Ratmon"});
  EXPECT_SUCCEEDS(exported);
  // Export starts with a header line and a blank line, separates keys by blank lines and writes
  // the default value as @. The last key has no trailing blank line.
  EXPECT_EQ(exported.out,
            "Ratimo Registry Export 1\n\n[HKEY_CLASSES_ROOT\\VRX.Ratmon]\n\n"
            "[HKEY_CLASSES_ROOT\\VRX.Ratmon\\CLSID]\n@=\"{C1}\"\n\n"
            "[HKEY_CLASSES_ROOT\\VRX.Ratmon\\CurVer]\n");

  // Without /f and without a terminal to ask on, nothing is overwritten or deleted.
  EXPECT_FAILS(Run({"add", "HKCR\\VRX.Ratmon\\CLSID", "/ve", "/d", "{C2}"}));
  // Deleting a key is refused in the same way without /f.
  EXPECT_FAILS(Run({"delete", "HKCR\\VRX.Ratmon"}));
  // The value kept its first data; the refused overwrite wrote nothing.
  EXPECT_EQ(OpenMachine()->GetValue(RegRoot::HKCR, "VRX.Ratmon\\CLSID", "")->AsString(), "{C1}");

  // "--force" is accepted in place of /f.
  EXPECT_SUCCEEDS(Run({"delete", "HKCR\\VRX.Ratmon", "--force"}));
  EXPECT_FAILS(Run({"query", "HKCR\\VRX.Ratmon"}));
  // Deleting through HKCR removed the same subtree as seen under HKLM\SOFTWARE\Classes.
  EXPECT_FALSE(OpenMachine()->KeyExists(RegRoot::HKLM, "SOFTWARE\\Classes\\VRX.Ratmon\\CLSID"));
}

TEST_F(RegTool, UserKeysGoToTheUserFile) {
  // HKCU writes go to the user file only, so the machine file is never created here.
  EXPECT_SUCCEEDS(Run({"add", "HKCU\\Software\\Kestrona", "/v", "Profile", "/t", "REG_BINARY", "/d", "0102"}));
  EXPECT_SUCCEEDS(Run({"add", "HKCU\\Software\\Kestrona", "/v", "Other", "/d", "x"}));
  EXPECT_FALSE(std::filesystem::exists(MachineFile()));
  // /va deletes every value of the key but keeps the key, so the query still succeeds and lists an
  // empty key.
  EXPECT_SUCCEEDS(Run({"delete", "HKCU\\Software\\Kestrona", "/va", "/f"}));
  ToolResult query = Run({"query", "HKCU\\Software\\Kestrona"});
  EXPECT_SUCCEEDS(query);
  EXPECT_EQ(query.out, "HKEY_CURRENT_USER\\Software\\Kestrona\n\n");
}

// Every listed call must exit 1 with the error prefix. The value written first must still be
// intact afterwards, which shows no failing call wrote anything.
TEST_F(RegTool, BadCallsFailWithAMessageAndChangeNothing) {
  EXPECT_SUCCEEDS(Run({"add", kKey, "/v", "Kept", "/t", "REG_DWORD", "/d", "1"}));
  // Cases include: no arguments, an unknown command, missing arguments, an unknown root and
  // missing keys or values. Bad data covers DWORD over 32 bits, non-numeric DWORD text, an odd
  // number of hex digits and an empty string inside MULTI_SZ. Also covered: the REG_NONE type, /v
  // together with /ve, an empty path component, deleting a root and export with /f.
  const std::vector<std::vector<std::string>> calls = {
      {},
      {"frobnicate", kKey},
      {"query"},
      {"query", "HKXX\\Software"},
      {"query", kKey, "/v"},
      {"query", kKey, "/v", "Missing"},
      {"query", "HKLM\\SOFTWARE\\Missing"},
      {"add", kKey, "/v", "Kept", "/t", "REG_DWORD", "/d", "0x100000000", "/f"},
      {"add", kKey, "/v", "Kept", "/t", "REG_DWORD", "/d", "eins", "/f"},
      {"add", kKey, "/v", "Kept", "/t", "REG_BINARY", "/d", "abc", "/f"},
      {"add", kKey, "/v", "Kept", "/t", "REG_NONE", "/d", "1", "/f"},
      {"add", kKey, "/v", "Kept", "/t", "REG_MULTI_SZ", "/d", "a\\0\\0b", "/f"},
      {"add", kKey, "/v", "Kept", "/ve", "/f"},
      {"add", kKey, "/d", "1"},
      {"add", "HKLM\\A\\\\B"},
      {"delete", kKey, "/v", "Missing", "/f"},
      {"delete", "HKLM", "/f"},
      {"export", "HKLM\\SOFTWARE\\Missing"},
      {"export", kKey, "/f"},
  };
  for (const auto& args : calls) {
    std::string line;
    // Joins the arguments into one trace line so a failing case can be told apart. The empty call
    // traces as an empty line.
    for (const auto& arg : args) line += arg + " ";
    SCOPED_TRACE(line);
    EXPECT_FAILS(Run(args));
  }
  auto kept = OpenMachine()->GetValue(RegRoot::HKLM, "SOFTWARE\\Kestrona\\Orvel Ratimo", "Kept");
  ASSERT_TRUE(kept);
  // Still 1, so none of the overwrites of Kept above reached the file.
  EXPECT_EQ(kept->AsDword(), 1u);
}

// A file that is not a database must make the tool fail, name the file's path in its message, and
// keep the file's bytes.
TEST_F(RegTool, DamagedFileIsNamedInTheMessage) {
  // The directory must exist first, because the ofstream does not create it.
  std::filesystem::create_directories(MachineFile().parent_path());
  std::ofstream(MachineFile()) << "kaputt";
  ToolResult result = Run({"add", kKey, "/v", "V", "/d", "x", "/f"});
  EXPECT_FAILS(result);
  EXPECT_NE(result.err.find(MachineFile().string()), std::string::npos) << result.err;
  // The failed add neither repaired nor replaced the damaged file.
  EXPECT_EQ(Slurp(MachineFile()), "kaputt");
}

}  // namespace
}  // namespace ratimo

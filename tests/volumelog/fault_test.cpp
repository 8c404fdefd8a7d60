// The data file under disk faults and crashes: whatever happens during a save, the file
// decodes to its old or its new content, and the error names the file in German.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/volumelog/volume_log_store.h"
#include "platform/fake/virtual_time.h"
#include "platform/local_time.h"
#include "tests/volumelog/temp_folder.h"
#include "tests/volumelog/test_records.h"

namespace ratimo {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::WriteBytes;

const std::int64_t kNow = 1047735909;

using testing::MakeRecord;

RecordList OldRecords() {
  return {MakeRecord(kNow - 3000, "eins"), MakeRecord(kNow - 2000, "zwei"), MakeRecord(kNow - 1000, "drei")};
}

RecordList NewRecords() {
  RecordList records = OldRecords();
  records.push_back(MakeRecord(kNow, "neu"));
  return records;
}

std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().starts_with(".")) found.push_back(entry.path().filename());
  return found;
}

struct CommandResult {
  int status = -1;
  std::string out;
};

CommandResult RunCommand(const std::string& command) {
  CommandResult run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, got);
  run.status = ::pclose(pipe);
  if (!run.out.empty() && run.out.back() == '\n') run.out.pop_back();
  return run;
}

// The fault tests mean nothing where strace cannot trace (missing, or ptrace refused).
void RequireStrace() {
  const CommandResult run = RunCommand("strace -f -o /dev/null true 2>&1");
  ASSERT_EQ(run.status, 0) << "strace cannot trace here: " << run.out;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether the traced save was ended by the injected SIGKILL at `call`: strace shows the call
// without a result and the kill right after it.
bool KilledAt(const std::string& trace, const std::string& call) {
  std::istringstream lines(trace);
  bool interrupted = false;
  for (std::string line; std::getline(lines, line);) {
    // "<pid>  <call>(<arguments>) = ?": the call never returned.
    const std::size_t name = line.find_first_not_of("0123456789 ");
    if (name != std::string::npos && name > 0 && line.compare(name, call.size() + 1, call + "(") == 0 &&
        line.ends_with(" = ?"))
      interrupted = true;
    if (interrupted && line.ends_with("+++ killed by SIGKILL +++")) return true;
  }
  return false;
}

// A log folder with three stored records and its pages, as a running system has it.
class FaultTest : public ::testing::Test {
 protected:
  void Prepare(const fs::path& dir) {
    fake::VirtualClock clock(kNow);
    CVolumeLog log(clock, PageLocale("C"));
    ASSERT_TRUE(log.Open(dir, std::nullopt)) << log.ErrorText();
    WriteBytes(dir / "Ratmon.dat", EncodeRecords(OldRecords()));
  }

  CommandResult SaveUnderStrace(const fs::path& dir, const std::string& injection,
                                const fs::path& trace = "/dev/null") {
    // Leak checking cannot run under ptrace in sanitizer builds.
    return RunCommand("ASAN_OPTIONS=detect_leaks=0 strace -f -o '" + trace.string() + "' " + injection +
                      " " VOLUMELOG_SAVE_HELPER " '" + dir.string() + "' " + std::to_string(kNow) +
                      " neu 2>/dev/null");
  }

  // The number of the first write call that goes into `dir` during a save: sanitizer
  // runtimes write on their own before main, and those writes must not fail.
  int FirstWriteIntoFolder(const fs::path& dir) {
    Prepare(dir);
    const fs::path trace = temp_.path() / "trace";
    RunCommand("ASAN_OPTIONS=detect_leaks=0 strace -f -y -e trace=write -o '" + trace.string() +
               "' " VOLUMELOG_SAVE_HELPER " '" + dir.string() + "' " + std::to_string(kNow) +
               " neu >/dev/null 2>&1");
    std::ifstream lines(trace);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("write(") == std::string::npos) continue;
      ++count;
      if (line.find(dir.string()) != std::string::npos) return count;
    }
    ADD_FAILURE() << "the save wrote nothing into " << dir;
    return 1;
  }

  testing::TempFolder temp_;
};

TEST_F(FaultTest, AKillAtAnyStepOfASaveLeavesTheOldOrTheNewFile) {
  RequireStrace();
  const std::string oldBytes = EncodeRecords(OldRecords());
  const std::string newBytes = EncodeRecords(NewRecords());
  for (const char* call : {"write", "fsync", "rename"}) {
    // The save is killed at its first, second, ... such call, until one run gets through.
    int killed = 0;
    bool completed = false;
    for (int when = 1; when < 100 && !completed; ++when) {
      SCOPED_TRACE(std::string(call) + " #" + std::to_string(when));
      const fs::path dir = temp_.path() / (std::string(call) + std::to_string(when));
      const fs::path trace = temp_.path() / (std::string(call) + std::to_string(when) + ".trace");
      Prepare(dir);
      const CommandResult run = SaveUnderStrace(
          dir, std::string("-e trace=") + call + " -e inject=" + call + ":signal=SIGKILL:when=" + std::to_string(when),
          trace);
      const std::string bytes = ReadBytes(dir / "Ratmon.dat");
      EXPECT_TRUE(bytes == oldBytes || bytes == newBytes);
      if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0 && run.out == "ok") {
        EXPECT_EQ(bytes, newBytes);
        completed = true;
        continue;
      }
      // Anything but the injected kill (a crash, a refused injection) is a failure, not a kill.
      ASSERT_TRUE(KilledAt(ReadText(trace), call)) << "the save ended otherwise: " << run.out << "\n"
                                                   << ReadText(trace);
      ++killed;
      Prepare(dir);  // opening again clears what the killed save left behind
      EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    }
    EXPECT_TRUE(completed) << call << ": no save got through";
    EXPECT_GE(killed, 1) << call << ": the helper was never stopped mid-save";
    RecordProperty(std::string(call) + "_kills", killed);
  }
}

TEST_F(FaultTest, FailingCallsKeepTheOldFileAndSayWhy) {
  RequireStrace();
  struct Case {
    const char* injection;
    const char* text;  // around the data file's path
  };
  const Case cases[] = {
      {"-e inject=write:error=ENOSPC:when=%n+", "Beim Zugriff auf %s wurde ein voller Datenträger gemeldet."},
      {"-e inject=rename:error=EIO",
       "Ein Hardware-E/A-Fehler wurde während des Zugriffs auf %s gemeldet."},
      {"-e inject=fsync:error=EIO",
       "Ein Hardware-E/A-Fehler wurde während des Zugriffs auf %s gemeldet."},
      {"-e inject=fchmod:error=EPERM", "Zugriff auf %s wurde verweigert."},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.injection);
    const fs::path dir = temp_.path() / std::to_string(index++);
    std::string injection = c.injection;
    if (auto at = injection.find("%n"); at != std::string::npos)
      injection.replace(at, 2, std::to_string(FirstWriteIntoFolder(dir)));
    Prepare(dir);
    const CommandResult run = SaveUnderStrace(dir, injection);
    std::string expected = c.text;
    expected.replace(expected.find("%s"), 2, (dir / "Ratmon.dat").string());
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(ReadBytes(dir / "Ratmon.dat"), EncodeRecords(OldRecords()));
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
  }
}

// A tmpfs of its own in a private mount namespace: the mount cannot outlive the test
// process, and TearDown unmounts it anyway.
class SmallDiskTest : public FaultTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    static const bool isolated =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!isolated) GTEST_SKIP() << "no private mount namespace";
    dir_ = temp_.path() / "disk";
    fs::create_directory(dir_);
    ASSERT_EQ(::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    mounted_ = true;
    Prepare(dir_);
    log_.SetEnabled(true);
    ASSERT_TRUE(log_.Open(dir_, std::nullopt));
  }
  void TearDown() override {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }

  fake::VirtualClock clock_{kNow};
  CVolumeLog log_{clock_, PageLocale("C")};
  fs::path dir_;
  bool mounted_ = false;
};

TEST_F(SmallDiskTest, AFullDiskKeepsTheOldFile) {
  {
    std::ofstream filler(dir_ / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) filler.flush();
  }
  const std::string before = ReadBytes(dir_ / "Ratmon.dat");
  const CConnectionInfo r = MakeRecord(kNow, "neu");
  EXPECT_FALSE(log_.Add(r));
  EXPECT_EQ(log_.ErrorText(),
            "Beim Zugriff auf " + (dir_ / "Ratmon.dat").string() + " wurde ein voller Datenträger gemeldet.");
  EXPECT_EQ(ReadBytes(dir_ / "Ratmon.dat"), before);
  log_.Clear();
  EXPECT_EQ(ReadBytes(dir_ / "Ratmon.dat"), before);
  EXPECT_EQ(Temporaries(dir_), std::vector<std::string>{});

  fs::remove(dir_ / "filler");
  EXPECT_TRUE(log_.Add(r)) << log_.ErrorText();
}

TEST_F(SmallDiskTest, AReadOnlyFolderKeepsTheOldFile) {
  ASSERT_EQ(::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  const CConnectionInfo r = MakeRecord(kNow, "neu");
  EXPECT_FALSE(log_.Add(r));
  EXPECT_EQ(log_.ErrorText(), "Zugriff auf " + (dir_ / "Ratmon.dat").string() + " wurde verweigert.");
  EXPECT_EQ(ReadBytes(dir_ / "Ratmon.dat"), EncodeRecords(OldRecords()));
  std::string day;
  EXPECT_TRUE(log_.ReadPages(nullptr, nullptr, &day));
}

}  // namespace
}  // namespace ratimo

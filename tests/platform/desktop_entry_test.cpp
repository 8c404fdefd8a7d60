// ratmon's desktop entries: what is written reads back as the same command, whatever the path
// holds, and a user's hidden entry starts nothing.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "platform/desktop_entry.h"

namespace ratimo {
namespace {

// A fresh directory made by mkdtemp under gtest's temp directory, removed with everything in it
// when the test ends.
struct Folder {
  Folder() {
    std::string name = ::testing::TempDir() + "desktop-entry-XXXXXX";
    path_ = mkdtemp(name.data());
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path path_;
};

TEST(DesktopEntry, ProgramsWithAwkwardPathsReadBackUnchanged) {
  Folder folder;
  const auto file = folder.path() / "autostart" / "orvel-ratmon.desktop";
  // These paths hold a space, a non-ASCII letter, a double quote, and the characters $, backslash
  // and backquote. The entry has to quote all of them so that reading it back gives the program as
  // one argument.
  for (const std::string program : {"/usr/bin/ratmon", "/opt/Orvel Ratimo/ratmon", "/home/jörg/bin/rat\"mon",
                                    "/opt/a$b/back\\slash/`x`/ratmon"}) {
    for (bool autostart : {false, true}) {
      // Each pass overwrites the file from the pass before, and both autostart settings must leave
      // it with mode 0755.
      ASSERT_EQ(WriteDesktopEntry(file, RatmonDesktopEntry(program, autostart)), 0);
      EXPECT_EQ(DesktopEntryCommand(file), std::vector<std::string>{program}) << ReadWholeFile(file).bytes;
      struct stat info {};
      ASSERT_EQ(stat(file.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0755u);
    }
  }
  // A hidden entry written over the same file must read back as no command at all.
  ASSERT_EQ(WriteDesktopEntry(file, HiddenDesktopEntry()), 0);
  EXPECT_EQ(DesktopEntryCommand(file), std::nullopt);
}

TEST(DesktopEntry, FilesWithoutAUsableCommandGiveNone) {
  Folder folder;
  const auto file = folder.path() / "x.desktop";
  // A file that does not exist gives no command rather than an error.
  EXPECT_EQ(DesktopEntryCommand(file), std::nullopt);
  // Each text lacks a usable Exec: an empty file, no Exec key, Exec outside the [Desktop Entry]
  // group, an unclosed quote, an empty value, or an entry marked Hidden.
  for (const std::string text : {"", "[Desktop Entry]\nName=x\n", "[Other]\nExec=/bin/x\n",
                                 "[Desktop Entry]\nExec=\"/bin/x\n", "[Desktop Entry]\nExec=\n",
                                 "[Desktop Entry]\nExec=/bin/x\nHidden=true\n"}) {
    ASSERT_EQ(ReplaceFile(file, text, Durability::kReplaceOnly), 0);
    EXPECT_EQ(DesktopEntryCommand(file), std::nullopt) << text;
  }
  // CRLF line ends are accepted, the %U field code is dropped and %% becomes a single %.
  ASSERT_EQ(ReplaceFile(file, "[Desktop Entry]\r\nExec=/bin/x %U --y 100%%\r\n", Durability::kReplaceOnly), 0);
  EXPECT_EQ(DesktopEntryCommand(file), (std::vector<std::string>{"/bin/x", "--y", "100%"}));
}

}  // namespace
}  // namespace ratimo

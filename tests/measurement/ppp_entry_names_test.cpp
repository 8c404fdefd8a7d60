// Dial-up entry names from pppd's link pid files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/netlink/ppp_entry_names.h"

namespace ratimo {
namespace {

// Files named ppp-<entry>.pid hold pppd's pid and then the interface. Only a live pid, here the
// test's own, names the interface. A dead pid, a per-unit file, a file without an interface line,
// an empty entry or an empty interface all give "". Later directories are searched too, and a
// missing one is skipped.
TEST(PppEntryNamesTest, TheLivePppdThatOwnsTheInterfaceNamesIt) {
  const auto dir = std::filesystem::temp_directory_path() / ("meas-pid-" + std::to_string(getpid()));
  const auto other = dir / "var-run";
  std::filesystem::create_directories(other);
  const std::string self = std::to_string(getpid());
  std::ofstream(dir / "ppp-Orvel DSL.pid") << self << "\nppp0\n";
  std::ofstream(dir / "ppp-stale.pid") << "999999999\nppp1\n";  // its pppd is gone
  std::ofstream(dir / "ppp1.pid") << self << "\n";            // pppd's per-unit file
  std::ofstream(dir / "ppp-early.pid") << self << "\n";       // interface not known yet
  std::ofstream(other / "ppp-Zweitzugang.pid") << self << "\nppp2\n";
  std::ofstream(dir / "ppp-.pid") << self << "\nppp3\n";

  const std::vector<std::filesystem::path> dirs{dir, other, dir / "missing"};
  EXPECT_EQ(PppLinkName(dirs, "ppp0"), "Orvel DSL");
  EXPECT_EQ(PppLinkName(dirs, "ppp1"), "");
  EXPECT_EQ(PppLinkName(dirs, "ppp2"), "Zweitzugang");
  EXPECT_EQ(PppLinkName(dirs, "ppp3"), "");
  EXPECT_EQ(PppLinkName(dirs, ""), "");
  std::filesystem::remove_all(dir);
}

// With RATIMO_ROOT set, the list starts at <root>/run and still holds /run. The variable is
// cleared before any assertion, so the plain list that follows starts at /run.
TEST(PppEntryNamesTest, RatimoRootIsSearchedBeforeTheRealRunFolder) {
  ::setenv("RATIMO_ROOT", "/tmp/meas-root", 1);
  const auto dirs = DefaultPppPidDirs();
  ::unsetenv("RATIMO_ROOT");
  ASSERT_GE(dirs.size(), 3u);
  EXPECT_EQ(dirs.front(), "/tmp/meas-root/run");
  EXPECT_NE(std::find(dirs.begin(), dirs.end(), "/run"), dirs.end());
  const auto plain = DefaultPppPidDirs();
  EXPECT_EQ(plain.front(), "/run");
}

}  // namespace
}  // namespace ratimo

// The Debian package built with CPack from this tree, read back with dpkg-deb: its files are
// exactly what `cmake --install` stages, below /opt/orvel-ratimo; its dependencies are declared;
// its maintainer scripts hand completion and removal to vrxinst.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "setup/core/file_tree.h"
#include "tests/rig/process.h"

namespace ratimo::setup::test {
namespace {

namespace fs = std::filesystem;

class Package : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX in place and returns null on failure; the assertion stops the test
  // before anything is written below an unset folder_.
  void SetUp() override {
    char folder[] = "/tmp/vrxinst-package-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  // Removes the whole scratch folder: built package, staged tree, extracted control area and
  // unpacked root.
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// Splits text at newlines into a set, so the comparison with the staged tree ignores the order tar
// lists entries in and any repeated line.
std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

TEST_F(Package, TheDebianPackageHoldsTheStagedSuiteAndHandsOverToVrxinst) {
  // CPack writes the package into the scratch folder, using the configuration of the build tree
  // named by BUILD_TREE.
  const auto built = rig::runProcess({"cpack", "-G", "DEB", "-B", (folder_ / "out").string(), "--config",
                                      std::string(BUILD_TREE) + "/CPackConfig.cmake"});
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  fs::path deb;
  // The last .deb found in the output folder is kept; an empty path afterwards means CPack made
  // none.
  for (const auto& entry : fs::directory_iterator(folder_ / "out"))
    if (entry.path().extension() == ".deb") deb = entry.path();
  ASSERT_FALSE(deb.empty()) << built.out;

  auto field = [&](const char* name) { return rig::runProcess({"dpkg-deb", "-f", deb.string(), name}).out; };
  EXPECT_EQ(field("Package"), "orvel-ratimo\n");
  const std::string depends = field("Depends");
  // Each name is looked up as a substring of the whole Depends field, so version constraints
  // written beside it do not matter.
  for (const char* package : {"dbus", "libcap2-bin", "patchelf", "util-linux", "libqt6widgets6", "libqt6dbus6",
                              "libsqlite3-0", "libssl3", "libsystemd0", "liblwip0"})
    EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;

  // The data are the staged tree below the prefix, file for file.
  const auto staged = rig::runProcess({"cmake", "--install", BUILD_TREE, "--prefix", (folder_ / "stage").string()});
  ASSERT_EQ(staged.status, 0) << staged.err;
  std::set<std::string> expected;
  // tar lists package data with a leading "./", so each path relative to the stage folder gets
  // that prefix and the install location in front.
  for (const auto& relative : ListTree(folder_ / "stage")) expected.insert("./opt/orvel-ratimo/" + relative.string());
  // The deb path goes in as $0 of the inline shell; grep drops entries ending in a slash, so only
  // files are compared, not folders.
  const auto listing = rig::runProcess({"sh", "-c", "dpkg-deb --fsys-tarfile \"$0\" | tar -t | grep -v '/$'", deb.string()});
  EXPECT_EQ(Lines(listing.out), expected);

  const fs::path control = folder_ / "control";
  // dpkg-deb -e extracts the control area, where the maintainer scripts are.
  ASSERT_EQ(rig::runProcess({"dpkg-deb", "-e", deb.string(), control.string()}).status, 0);
  const struct {
    const char* script;
    const char* call;
  } scripts[] = {{"postinst", "/opt/orvel-ratimo/bin/vrxinst /s /q"}, {"prerm", "/opt/orvel-ratimo/bin/vrxinst /u /q"}};
  for (const auto& s : scripts) {
    std::ifstream in(control / s.script);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find(s.call), std::string::npos) << s.script << ":\n" << text;
    // Each script must carry its vrxinst call, be executable by its owner and parse under sh -n.
    EXPECT_NE(fs::status(control / s.script).permissions() & fs::perms::owner_exec, fs::perms::none) << s.script;
    EXPECT_EQ(rig::runProcess({"sh", "-n", (control / s.script).string()}).status, 0) << s.script;
  }

  // Unpacked where dpkg puts it (below a root of the test's own), completion finds the files in
  // place and lists them; removal takes them away again and leaves dpkg its folders.
  const fs::path root = folder_ / "root";
  ASSERT_EQ(rig::runProcess({"dpkg-deb", "-x", deb.string(), root.string()}).status, 0);
  const fs::path vrxinst = root / "opt/orvel-ratimo/bin/vrxinst";
  auto run = [&](const char* mode) {
    // RATIMO_ROOT makes vrxinst work below the unpacked root; the system bus address names a
    // socket path the test never creates.
    return rig::runProcess({"env", "RATIMO_ROOT=" + root.string(), "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" +
                            (folder_ / "no-bus").string(), vrxinst.string(), mode, "/q"});
  };
  const auto completed = run("/s");
  ASSERT_EQ(completed.status, 0) << completed.err;
  std::ifstream in(root / "opt/orvel-ratimo/share/orvel-ratimo/manifest");
  const std::string manifest{std::istreambuf_iterator<char>(in), {}};
  // substr(2) drops the "./" from each tar path, so the expected manifest line holds the absolute
  // path under the root.
  for (const auto& file : expected)
    EXPECT_NE(manifest.find("file " + (root / file.substr(2)).string() + "\n"), std::string::npos) << file;
  EXPECT_EQ(manifest.find("dir " + (root / "opt/orvel-ratimo").string() + "\n"), std::string::npos)
      << "the package's folders are dpkg's";
  EXPECT_NE(rig::runProcess({"getcap", (root / "opt/orvel-ratimo/bin/lineprobe").string()}).out.find("cap_net_raw=ep"),
            std::string::npos);
  const auto removed = run("/u");
  EXPECT_EQ(removed.status, 0) << removed.err;
  // find lists everything that is not a folder; empty output means removal took every file while
  // folders may remain.
  EXPECT_EQ(rig::runProcess({"find", root.string(), "-not", "-type", "d"}).out, "");
  EXPECT_FALSE(fs::exists(root / "etc"));
}

}  // namespace
}  // namespace ratimo::setup::test

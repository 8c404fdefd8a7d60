#include "tests/setup/install_fixture.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace ratimo::setup::test {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  // In one piece through the stream buffer: a listing reads the whole installation many times,
  // and character by character that took minutes in the sanitizer tree.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void InstallTest::SetUp() {
  // Below /tmp, where any user may go: the wizard runs from the installed tree as nobody.
  char folder[] = "/tmp/vrxinst-test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  folder_ = folder;
  ::chmod(folder, 0755);
  root_ = folder_ / "root";
  stage_ = folder_ / "stage";
  fs::create_directories(root_);
  const auto staged = rig::runProcess({"cmake", "--install", BUILD_TREE, "--prefix", stage_.string()});
  ASSERT_EQ(staged.status, 0) << staged.err;
  setenv("RATIMO_ROOT", root_.c_str(), 1);
  // No bus unless a test starts one: the service's registration then finds no running instance.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (folder_ / "no-bus").string()).c_str(), 1);
  setenv("LANG", "de_DE.UTF-8", 1);
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
}

void InstallTest::TearDown() {
  RigTest::TearDown();
  unsetenv("RATIMO_ROOT");
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

rig::ProcessResult InstallTest::Vrxinst(const std::vector<std::string>& args, const std::string& answers,
                                        bool installed) {
  std::vector<std::string> argv{"sh", "-c", "printf '%s' \"$0\" | \"$@\"", answers,
                                ((installed ? prefix() : stage_) / "bin/vrxinst").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return rig::runProcess(argv);
}

rig::ProcessResult InstallTest::Reg(const std::vector<std::string>& args) {
  std::vector<std::string> argv{(prefix() / "bin/ratimo-reg").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return rig::runProcess(argv);
}

std::string InstallTest::Listing() const {
  std::vector<std::string> lines;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat info {};
    ::lstat(it->path().c_str(), &info);
    std::ostringstream line;
    line << it->path().lexically_relative(root_).string() << " mode " << std::oct << info.st_mode << std::dec;
    if (S_ISLNK(info.st_mode)) line << " -> " << fs::read_symlink(it->path()).string();
    if (S_ISREG(info.st_mode)) line << " size " << info.st_size << " " << std::hash<std::string>{}(ReadFile(it->path()));
    lines.push_back(line.str());
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

}  // namespace ratimo::setup::test

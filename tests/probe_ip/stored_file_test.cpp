// Fetched documents below the download folder: their folders made on the way, nothing ever
// written outside the folder.
#include "probe/http/stored_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ratimo::probe::http {
namespace {

namespace fs = std::filesystem;

// Reads a whole file as bytes; a missing file gives an empty string.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives each test a fresh temporary base holding "download", the folder CreateBelow writes into,
// and a sibling "outside", whose contents show whether anything escaped.
class StoredFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "stored-file-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    fs::create_directory(base_ / "download");
    fs::create_directory(base_ / "outside");
    // An O_PATH descriptor only names the folder, for CreateBelow to resolve paths relative to it.
    folder_ = open((base_ / "download").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder_, 0);
  }
  void TearDown() override {
    close(folder_);
    fs::remove_all(base_);
  }
  // Stores `text` as `path`; false when CreateBelow refused.
  bool Store(const char* path, const std::string& text) {
    // A negative result means CreateBelow refused the path and left errno set; the refusal test
    // checks that errno.
    const int file = CreateBelow(folder_, path);
    if (file < 0) return false;
    const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(file);
    return written;
  }
  fs::path base_;
  int folder_ = -1;
};

// Stores img/a.gif twice, then "short" over it, which checks that a replaced file is truncated and
// not merely overwritten at its start.
TEST_F(StoredFile, PathsMakeTheirFoldersAndReplaceEarlierFiles) {
  for (const char* path : {"index.htm", "img/a.gif", "img/deep/b.gif", "img/c.gif", "img/a.gif"})
    ASSERT_TRUE(Store(path, std::string("stored as ") + path)) << path << ": " << std::strerror(errno);
  for (const char* path : {"index.htm", "img/a.gif", "img/deep/b.gif", "img/c.gif"})
    EXPECT_EQ(Read(base_ / "download" / path), std::string("stored as ") + path) << path;
  EXPECT_TRUE(Store("img/a.gif", "short"));
  EXPECT_EQ(Read(base_ / "download" / "img/a.gif"), "short");
}

TEST_F(StoredFile, NothingLeadsOutsideTheFolder) {
  std::ofstream(base_ / "outside" / "target.gif") << "keep";
  std::ofstream(base_ / "download" / "plain") << "a file";
  // "link" points at the outside folder and "file.gif" at a file outside. The expected errors tell
  // the kinds of refusal apart: malformed text gives EINVAL, a symlinked or plain-file folder
  // gives ENOTDIR, and a symlinked final name gives ELOOP.
  fs::create_directory_symlink(base_ / "outside", base_ / "download" / "link");
  fs::create_symlink(base_ / "outside" / "target.gif", base_ / "download" / "file.gif");
  const struct {
    const char* path;
    int error;
  } refused[] = {
      {"../escape.gif", EINVAL},   {"/tmp/escape.gif", EINVAL}, {"img/../../escape.gif", EINVAL},
      {"", EINVAL},                {"img/", EINVAL},            {"a//b.gif", EINVAL},
      {"./a.gif", EINVAL},         {"link/escape.gif", ENOTDIR}, {"link/deeper/escape.gif", ENOTDIR},
      {"file.gif", ELOOP},         {"plain/x.gif", ENOTDIR},
  };
  for (const auto& [path, error] : refused) {
    // Clears errno so that a value left from earlier cannot match.
    errno = 0;
    EXPECT_FALSE(Store(path, "escaped")) << path;
    EXPECT_EQ(errno, error) << path << ": " << std::strerror(errno);
  }
  EXPECT_EQ(Read(base_ / "outside" / "target.gif"), "keep");
  std::vector<std::string> outside;
  // Finding only target.gif outside shows that no file or folder was created through the links.
  for (const auto& entry : fs::recursive_directory_iterator(base_ / "outside"))
    outside.push_back(entry.path().filename().string());
  EXPECT_EQ(outside, std::vector<std::string>{"target.gif"});
  EXPECT_FALSE(fs::exists(base_ / "escape.gif"));
  EXPECT_FALSE(fs::exists("/tmp/escape.gif"));
}

}  // namespace
}  // namespace ratimo::probe::http

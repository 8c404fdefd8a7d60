// A document's file filled in pieces: every byte lands in order whatever the pieces' sizes, and
// a full disk is reported, also when it shows only as the held bytes are written at the close.
#include "probe/http/buffered_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ratimo::probe::http {
namespace {

namespace fs = std::filesystem;

// Each byte comes from its absolute position in the file, so a dropped, doubled or reordered byte
// changes the content. Position 1 gives 7, and position 251 gives 251*7+1 = 1758, stored as 222;
// the /251 term keeps the sequence from repeating every 256 bytes.
std::vector<std::uint8_t> Pattern(std::size_t size, std::size_t start) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((start + i) * 7 + (start + i) / 251);
  return bytes;
}

TEST(BufferedFile, PiecesOfAnySizeLandInOrder) {
  constexpr std::size_t kBuffer = BufferedFile::kBufferSize;
  const struct {
    const char* name;
    std::vector<std::size_t> pieces;
  } cases[] = {
      {"nothing", {}},
      {"segments", std::vector<std::size_t>(200, 1452)},
      {"exactly the buffer, then one byte", {kBuffer, 1}},
      {"one short of the buffer, then two", {kBuffer - 1, 2}},
      {"larger than the buffer behind a held piece", {10, 3 * kBuffer + 5, 7}},
      {"empty pieces between", {0, 100, 0, kBuffer, 0}},
  };
  // The process id keeps parallel runs from sharing one file; each case truncates and reuses it.
  const fs::path path = fs::temp_directory_path() / ("buffered-file-" + std::to_string(getpid()));
  for (const auto& c : cases) {
    std::vector<std::uint8_t> expected;
    {
      BufferedFile file;
      file.Open(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
      ASSERT_TRUE(file.IsOpen()) << c.name;
      for (const std::size_t size : c.pieces) {
        // Starting at the count written so far makes each piece continue the file's sequence
        // instead of restarting it.
        const auto piece = Pattern(size, expected.size());
        ASSERT_TRUE(file.Append(piece)) << c.name;
        expected.insert(expected.end(), piece.begin(), piece.end());
      }
      // The enclosing block ends right after, so the file object is gone before the bytes are read
      // back.
      ASSERT_TRUE(file.Close()) << c.name;
      EXPECT_FALSE(file.IsOpen()) << c.name;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, expected) << c.name;
  }
  fs::remove(path);
}

TEST(BufferedFile, AFullDiskFailsTheAppendOrTheClose) {
  const auto small = Pattern(100, 0);
  BufferedFile held;
  // /dev/full opens but fails every write with ENOSPC, so the failure surfaces at whichever call
  // first writes.
  held.Open(open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(held.IsOpen());
  EXPECT_TRUE(held.Append(small));  // only held so far
  EXPECT_FALSE(held.Close());

  BufferedFile written;
  written.Open(open("/dev/full", O_WRONLY | O_CLOEXEC));
  // A whole buffer's worth must reach the descriptor during Append itself, so the full disk shows
  // there.
  EXPECT_FALSE(written.Append(Pattern(BufferedFile::kBufferSize, 0)));
}

TEST(BufferedFile, AClosedFileTakesNothing) {
  BufferedFile file;
  // A file never opened holds nothing, so Close has nothing to write and succeeds.
  EXPECT_FALSE(file.Append(Pattern(10, 0)));
  EXPECT_TRUE(file.Close());
}

}  // namespace
}  // namespace ratimo::probe::http

// Frames held during a received batch leave with one call each time, all of them, in order,
// through a datagram socket pair (no root needed).
#include "platform/rawether/held_frames.h"

#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <vector>

namespace ratimo::rawether {
namespace {

using Frame = std::vector<std::uint8_t>;

class HeldFramesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds_), 0); }
  void TearDown() override {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  // What arrived at the far end so far, one datagram each.
  std::vector<Frame> Arrived() {
    std::vector<Frame> frames;
    std::uint8_t buffer[2048];
    for (ssize_t n; (n = ::recv(fds_[1], buffer, sizeof buffer, MSG_DONTWAIT)) >= 0;)
      frames.emplace_back(buffer, buffer + n);
    return frames;
  }
  int fds_[2] = {-1, -1};
};

// Frame `i` of a run: its own length and its number in the first bytes.
Frame Numbered(std::size_t i) {
  Frame f(14 + (i * 37) % (kMaxFrameSize - 13), static_cast<std::uint8_t>(i * 7));
  f[0] = static_cast<std::uint8_t>(i >> 8);
  f[1] = static_cast<std::uint8_t>(i);
  return f;
}

TEST_F(HeldFramesTest, EveryHeldFrameLeavesInOrderOnlyWhenFlushed) {
  HeldFrames held(fds_[0]);
  struct Case {
    std::size_t frames;
    const char* what;
  } cases[] = {{0, "nothing held"}, {1, "one"}, {HeldFrames::kCapacity, "exactly full"},
               {HeldFrames::kCapacity * 2 + 5, "more than it holds: the full ones leave first"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Frame> sent;
    for (std::size_t i = 0; i < c.frames; ++i) {
      sent.push_back(Numbered(i));
      ASSERT_TRUE(held.Hold(sent.back()));
    }
    const std::size_t early = Arrived().size();
    EXPECT_EQ(early, c.frames - held.Count()) << "only what did not fit any more left before the flush";
    EXPECT_EQ(held.Count(), c.frames == 0 ? 0 : (c.frames - 1) % HeldFrames::kCapacity + 1);
    std::vector<Frame> arrived(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(early));
    EXPECT_EQ(held.Flush(), 0u);
    EXPECT_EQ(held.Count(), 0u);
    for (Frame& f : Arrived()) arrived.push_back(std::move(f));
    EXPECT_EQ(arrived, sent);
  }
}

TEST_F(HeldFramesTest, AFrameTooLongIsRefusedAndNothingElseIsLost) {
  HeldFrames held(fds_[0]);
  ASSERT_TRUE(held.Hold(Numbered(1)));
  EXPECT_FALSE(held.Hold(Frame(kMaxFrameSize + 1, 0xAB)));
  ASSERT_TRUE(held.Hold(Frame(kMaxFrameSize, 0xCD)));
  EXPECT_EQ(held.Flush(), 0u);
  EXPECT_EQ(Arrived(), (std::vector<Frame>{Numbered(1), Frame(kMaxFrameSize, 0xCD)}));
}

TEST_F(HeldFramesTest, FramesTheSocketRefusesAreCountedAndTheHoldIsEmptiedAnyway) {
  HeldFrames held(fds_[0]);
  for (std::size_t i = 0; i < 3; ++i) ASSERT_TRUE(held.Hold(Numbered(i)));
  ::close(fds_[1]);  // the far end is gone: each send is refused
  fds_[1] = -1;
  EXPECT_EQ(held.Flush(), 3u);
  EXPECT_EQ(held.Count(), 0u);
  EXPECT_EQ(held.Flush(), 0u);
}

}  // namespace
}  // namespace ratimo::rawether

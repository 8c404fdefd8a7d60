// The AF_PACKET link on a veth pair inside a private namespace (needs root).
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/rawether/raw_link.h"
#include "tests/probe/netns.h"

using namespace ratimo::rawether;
using Frame = std::vector<std::uint8_t>;

namespace {

// Gathers the frames a link's receive thread hands over, so the test thread can wait for a count
// of them.
struct Collector {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Frame> frames;
  IRawLink::FrameSink Sink() {
    return [this](std::span<const std::uint8_t> f) {
      std::lock_guard lock(mutex);
      frames.emplace_back(f.begin(), f.end());
      arrived.notify_all();
    };
  }
  std::vector<Frame> WaitFor(std::size_t n) {
    std::unique_lock lock(mutex);
    // Gives up after five seconds and returns whatever came, so callers check the size themselves.
    arrived.wait_for(lock, std::chrono::seconds(5), [&] { return frames.size() >= n; });
    return frames;
  }
};

// A 14-byte Ethernet header padded with zeros to 60 bytes, with `marker` at offset 15 to tell the
// frames apart.
Frame FrameTo(const MacAddress& to, const MacAddress& from, std::uint16_t type, std::uint8_t marker) {
  Frame f(to.begin(), to.end());
  f.insert(f.end(), from.begin(), from.end());
  f.push_back(static_cast<std::uint8_t>(type >> 8));
  f.push_back(static_cast<std::uint8_t>(type));
  f.resize(60, 0);
  f[15] = marker;
  return f;
}

class PacketLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A namespace and veth pair can only be made as root; elsewhere the tests are skipped rather
    // than failed.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
    ASSERT_TRUE(ns.ok());
    ASSERT_EQ(ns.Run("ip link add pa type veth peer name pb"), 0);
    ASSERT_EQ(ns.Run("ip link set pa up"), 0);
    ASSERT_EQ(ns.Run("ip link set pb up"), 0);
    ASSERT_TRUE(ns.WaitUntilUp("pa") && ns.WaitUntilUp("pb"));
  }
  ratimo::test::NetnsScope ns{"probe-raw"};
};

TEST_F(PacketLinkTest, OpensOnlyEthernetInterfacesByName) {
  EXPECT_EQ(OpenPacketLink("nosuch0").error, OpenError::kNoSuchInterface);
  // An empty name and a 40-character name are both reported as no such interface; neither can name
  // a real interface.
  EXPECT_EQ(OpenPacketLink("").error, OpenError::kNoSuchInterface);
  EXPECT_EQ(OpenPacketLink(std::string(40, 'x')).error, OpenError::kNoSuchInterface);
  EXPECT_EQ(OpenPacketLink("lo").error, OpenError::kNotEthernet);
  auto opened = OpenPacketLink("pa");
  ASSERT_EQ(opened.error, OpenError::kNone);
  EXPECT_EQ(opened.link->Description(), "veth");
  EXPECT_EQ(opened.link->CarrierState(), Carrier::kUp);
  // Taking the far end down drops the carrier seen on pa.
  ASSERT_EQ(ns.Run("ip link set pb down"), 0);
  EXPECT_EQ(opened.link->CarrierState(), Carrier::kDown);
}

TEST_F(PacketLinkTest, ReceivesOnlyPppoeFramesForItsOwnAddress) {
  auto a = OpenPacketLink("pa");
  auto b = OpenPacketLink("pb");
  ASSERT_TRUE(a.link && b.link);
  Collector atA, atB;
  ASSERT_EQ(a.link->StartReceiving(atA.Sink()), OpenError::kNone);
  ASSERT_EQ(b.link->StartReceiving(atB.Sink()), OpenError::kNone);
  const MacAddress macA = a.link->Address(), macB = b.link->Address();
  const MacAddress other{0x02, 0x99, 0, 0, 0, 1};

  // Only frames 3 and 4 should reach B: frame 1 is IPv4 and frame 2 is addressed to another MAC.
  EXPECT_TRUE(a.link->Send(FrameTo(macB, macA, 0x0800, 1)));  // IPv4: filtered
  EXPECT_TRUE(a.link->Send(FrameTo(other, macA, 0x8863, 2)));  // someone else's
  EXPECT_TRUE(a.link->Send(FrameTo(macB, macA, 0x8863, 3)));
  EXPECT_TRUE(a.link->Send(FrameTo(macB, macA, 0x8864, 4)));
  // A 1515-byte frame is refused at once, not sent.
  EXPECT_FALSE(a.link->Send(Frame(1515, 0)));
  EXPECT_TRUE(b.link->Send(FrameTo(macA, macB, 0x8863, 5)));

  const auto atBFrames = atB.WaitFor(2);
  ASSERT_EQ(atBFrames.size(), 2u);
  EXPECT_EQ(atBFrames[0][15], 3);
  EXPECT_EQ(atBFrames[1][15], 4);
  const auto atAFrames = atA.WaitFor(1);
  ASSERT_EQ(atAFrames.size(), 1u);  // not its own frames back
  EXPECT_EQ(atAFrames[0][15], 5);

  a.link->StopReceiving();
  b.link->StopReceiving();
  // A second StopReceiving on the same link must have no effect.
  a.link->StopReceiving();  // twice is harmless
}

// The far side answers every frame from its receive thread, as the probe acknowledges segments:
// those answers are held while the batch is handed on and all of them arrive, in order.
TEST_F(PacketLinkTest, FramesSentWhileABatchIsHandedOnAllArriveInOrder) {
  auto a = OpenPacketLink("pa");
  auto b = OpenPacketLink("pb");
  ASSERT_TRUE(a.link && b.link);
  const MacAddress macA = a.link->Address(), macB = b.link->Address();
  Collector atA;
  std::vector<bool> answered;
  ASSERT_EQ(a.link->StartReceiving(atA.Sink()), OpenError::kNone);
  // B answers every frame from inside its receive callback, echoing both index bytes. It also
  // checks that an oversized Send still fails immediately there. Each check pushes true when it
  // behaves, so no false may be recorded.
  ASSERT_EQ(b.link->StartReceiving([&](std::span<const std::uint8_t> f) {
    Frame answer = FrameTo(macA, macB, 0x8864, f[15]);
    answer[16] = f[16];
    answered.push_back(b.link->Send(answer));
    answered.push_back(!b.link->Send(Frame(kMaxFrameSize + 1, 0)));  // still refused at once
  }), OpenError::kNone);

  // Bursts the far side takes up in batches, each small enough for the sockets' buffers.
  constexpr std::size_t kBurst = 40, kFrames = 6 * kBurst;
  for (std::size_t i = 0; i < kFrames; ++i) {
    // The index is split over offsets 15 and 16, high byte first; 240 frames fit in the low byte,
    // so i = 200 is sent as 0, 200.
    Frame f = FrameTo(macB, macA, 0x8864, static_cast<std::uint8_t>(i >> 8));
    f[16] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(a.link->Send(f));
    // After every 40 frames it waits for all answers so far, so no more than one burst is ever in
    // flight.
    if ((i + 1) % kBurst == 0) {
      ASSERT_EQ(atA.WaitFor(i + 1).size(), i + 1);
    }
  }
  const auto answers = atA.WaitFor(kFrames);
  b.link->StopReceiving();
  a.link->StopReceiving();
  ASSERT_EQ(answers.size(), kFrames);
  // Reassembles each answer's index, so an answer lost or out of order fails at its position.
  for (std::size_t i = 0; i < kFrames; ++i)
    ASSERT_EQ(answers[i][15] << 8 | answers[i][16], static_cast<int>(i)) << "answer " << i;
  EXPECT_EQ(std::count(answered.begin(), answered.end(), false), 0);
}

}  // namespace

// Compressed TCP/IP frames through the PPP engine on the in-memory link: they reach the IP
// input only while IPCP is open with compression negotiated, and a new run starts with empty
// slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "tests/probe/event_log.h"
#include "tests/probe/login_config.h"
#include "tests/probe/ppp_peer_script.h"
#include "tests/probe/tcp_segments.h"

namespace ratimo::test {
namespace {

using vj::C;
using vj::S;

constexpr std::uint16_t kSession = 0x0bad;

class VjEngineTest : public ::testing::Test, public ProbeOnFakeLink {
 protected:
  void SetUp() override {
    ClearEvents();
    ASSERT_EQ(library->CheckInit(nullptr, "fake0", nullptr, 0), 0);
    record.sessionId = kSession;
    std::memcpy(record.acAddress, kAcMac.data(), 6);
    library->Engine().SetIpInput([this](std::span<const std::uint8_t> datagram) {
      std::lock_guard lock(mutex_);
      delivered_.emplace_back(datagram.begin(), datagram.end());
    });
  }
  // Logs in like the wizard, with or without asking for compression.
  void LogIn(bool compression) {
    ConfigureLogin(*library, Record, "alice", "secret", true, false);
    if (compression) {
      PppConfigRequest request{PPP_CONFIG_VJ_COMPRESSION, 0, nullptr};
      ASSERT_EQ(library->PppConfig(&request), 0);
    }
    ASSERT_EQ(RunCall([this] { return library->PppRunTest(&record); }, false).first, 0);
  }
  // The peer's frames of protocol 0x002D or 0x002F; returns what reached the IP input.
  std::vector<Frame> Send(ScriptedPppPeer& peer, const std::vector<std::pair<std::uint16_t, Frame>>& frames) {
    for (const auto& [protocol, body] : frames) {
      Frame ppp{static_cast<std::uint8_t>(protocol >> 8), static_cast<std::uint8_t>(protocol)};
      ppp.insert(ppp.end(), body.begin(), body.end());
      peer.SendRaw(ppp, kSession);
    }
    link->WaitDelivered();
    std::lock_guard lock(mutex_);
    return std::exchange(delivered_, {});
  }
  PadxRecord record{};
  std::mutex mutex_;
  std::vector<Frame> delivered_;
};

TEST_F(VjEngineTest, FramesReachTheIpInputOnlyWhileCompressionIsNegotiated) {
  vj::Segment first, second;
  second.seq += 10;
  second.ipId += 1;
  second.payload = "x";
  const std::pair<std::uint16_t, Frame> fill{0x002F, vj::Uncompressed(first, 0)};
  const std::pair<std::uint16_t, Frame> next{0x002D, {C | S, 0, 0xBE, 0xEF, 10, 'x'}};
  {
    ScriptedPppPeer peer(*this, kSession, {});
    LogIn(true);
    // Our request asks for 16 slots with the slot id always sent, and the peer acks it.
    const Frame option = {2, 6, 0, 0x2d, 0x0f, 0};
    const auto acked = peer.Seen(0x8021, 1).back().data;
    EXPECT_NE(std::search(acked.begin(), acked.end(), option.begin(), option.end()), acked.end());
    EXPECT_EQ(Send(peer, {fill, next}), (std::vector<Frame>{vj::Datagram(first), vj::Datagram(second)}));
    EXPECT_TRUE(Send(peer, {{0x002D, {C | S, 15, 0, 0, 1}}}).empty()) << "slot 15 was never filled";
    const auto counters = library->Engine().CompressionCounters();
    EXPECT_EQ(counters.uncompressed, 1u);
    EXPECT_EQ(counters.compressed, 1u);
    EXPECT_EQ(counters.errors, 1u);
    EXPECT_EQ(library->PppDeinit(), 0);
  }
  {
    ScriptedPppPeer peer(*this, kSession, {});
    LogIn(true);
    EXPECT_TRUE(Send(peer, {next}).empty()) << "a new run starts with empty slots";
    EXPECT_EQ(library->Engine().CompressionCounters().errors, 1u);
    EXPECT_EQ(library->PppDeinit(), 0);
  }
  {
    ScriptedPppPeer peer(*this, kSession, {});
    LogIn(false);
    EXPECT_TRUE(Send(peer, {fill, next}).empty()) << "compression was not negotiated";
    EXPECT_EQ(library->PppDeinit(), 0);
  }
}

}  // namespace
}  // namespace ratimo::test

/*
 * Tests the PPPoE codec against literal frames. PppoeFrame::Check validates the Ethernet and PPPoE
 * headers and the length field, then exposes the fields and the payload that the length bounds.
 * ParseTags walks type-length-value tags within that payload. PppoeFrameBuilder adds tags or a
 * payload after a given header and refuses any addition that would push the frame past pkMaxFrame.
 * A session frame it builds is read back through Check.
 */
#include <gtest/gtest.h>

#include <vector>

#include "probe/wire/pppoe.h"

using namespace ratimo::probe::wire;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A PADO from 02:00:00:00:00:02 to 02:00:00:00:00:01: AC-Name "ac", Service-Name "", Cookie 01 02.
const Bytes kPado = {
    0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x02, 0x88, 0x63,  // Ethernet
    0x11, 0x07, 0x00, 0x00, 0x00, 0x10,                                                  // PPPoE
    0x01, 0x02, 0x00, 0x02, 'a', 'c',                                                    // AC-Name
    0x01, 0x01, 0x00, 0x00,                                                              // Service-Name
    0x01, 0x04, 0x00, 0x02, 0x01, 0x02,                                                  // AC-Cookie
    0x00, 0x00, 0x00, 0x00};                                                             // padding

TEST(PppoeFrame, TakesApartADiscoveryFrameAndIgnoresPadding) {
  auto frame = PppoeFrame::Check(kPado);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->Destination(), (MacAddress{2, 0, 0, 0, 0, 1}));
  EXPECT_EQ(frame->Source(), (MacAddress{2, 0, 0, 0, 0, 2}));
  EXPECT_EQ(frame->Ethertype(), kEthertypeDiscovery);
  EXPECT_EQ(frame->Code(), pppoe::kPado);
  EXPECT_EQ(frame->SessionId(), 0);
  // The length 0x10 = 16 covers the three tags (6 + 4 + 6 bytes). The four trailing padding bytes
  // are not part of the payload.
  EXPECT_EQ(frame->Payload().size(), 0x10u);

  auto tags = ParseTags(frame->Payload());
  ASSERT_TRUE(tags);
  ASSERT_EQ(tags->size(), 3u);
  EXPECT_EQ((*tags)[0].type, pppoe::kAcName);
  EXPECT_EQ(Bytes((*tags)[0].value.begin(), (*tags)[0].value.end()), (Bytes{'a', 'c'}));
  EXPECT_EQ((*tags)[1].type, pppoe::kServiceName);
  EXPECT_TRUE((*tags)[1].value.empty());
  EXPECT_EQ((*tags)[2].type, pppoe::kAcCookie);
  EXPECT_EQ((*tags)[2].value.size(), 2u);
}

TEST(PppoeFrame, RejectsShortForeignAndOverlongFrames) {
  // Nineteen bytes is less than the 14-byte Ethernet header plus the 6-byte PPPoE header.
  EXPECT_FALSE(PppoeFrame::Check(Bytes(kPado.begin(), kPado.begin() + 19)));
  Bytes ip = kPado;
  // Ethertype 0x0800 is not one of the PPPoE types.
  ip[12] = 0x08, ip[13] = 0x00;
  EXPECT_FALSE(PppoeFrame::Check(ip));
  // The length field claims one byte more than arrived.
  Bytes cut(kPado.begin(), kPado.begin() + 20 + 0x0f);
  EXPECT_FALSE(PppoeFrame::Check(cut));
  // Exactly 20 + 16 = 36 bytes is enough.
  EXPECT_TRUE(PppoeFrame::Check(Bytes(kPado.begin(), kPado.begin() + 20 + 0x10)));
}

TEST(PppoeTags, TagRunningPastThePayloadFailsTheWalk) {
  // Each tag header is a 2-byte type and a 2-byte length. A length of 3 over 2 bytes, or a header
  // cut to 3 bytes, fails the whole walk.
  const std::vector<Bytes> bad = {
      {0x01, 0x02, 0x00, 0x03, 'a', 'c'},  // value one byte short
      {0x01, 0x02, 0x00},                  // header cut
  };
  for (const auto& payload : bad) EXPECT_FALSE(ParseTags(payload)) << payload.size();
  // An empty payload has no tags, and that is not an error.
  EXPECT_TRUE(ParseTags(Bytes{}));
}

TEST(PppoeFrameBuilder, BuildsTheSmallestPadi) {
  const MacAddress own{2, 0, 0, 0, 0, 1};
  // The destination is broadcast, with code PADI and session 0.
  PppoeFrameBuilder builder({{0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, own, kEthertypeDiscovery, pppoe::kPadi, 0});
  ASSERT_TRUE(builder.AddTag(pppoe::kServiceName, {}));
  ASSERT_TRUE(builder.AddTag(pppoe::kHostUniq, own));
  const auto frame = builder.Frame();
  // The length 0x000e = 14 is an empty Service-Name (4 bytes) plus a Host-Uniq holding the 6-byte
  // MAC (10 bytes).
  const Bytes expected = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x88,
                          0x63, 0x11, 0x09, 0x00, 0x00, 0x00, 0x0e, 0x01, 0x01, 0x00, 0x00, 0x01, 0x03,
                          0x00, 0x06, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(Bytes(frame.begin(), frame.end()), expected);
}

TEST(PppoeFrameBuilder, RefusesATagBeyondTheLargestPayload) {
  PppoeFrameBuilder builder({{}, {}, kEthertypeDiscovery, pppoe::kPadi, 0});
  const Bytes big(1490, 'x');
  EXPECT_TRUE(builder.AddTag(pppoe::kServiceName, big));  // 4 + 1490 = 1494
  // After the 1494 bytes, even an empty 4-byte tag does not fit. The frame stays at kMaxFrame, so
  // the refused tag added nothing.
  EXPECT_FALSE(builder.AddTag(pppoe::kHostUniq, {}));
  EXPECT_EQ(builder.Frame().size(), pppoe::kMaxFrame);

  PppoeFrameBuilder tooBig({{}, {}, kEthertypeDiscovery, pppoe::kPadi, 0});
  // One byte more is refused whole, so the frame keeps only its header.
  EXPECT_FALSE(tooBig.AddTag(pppoe::kServiceName, Bytes(1491, 'x')));
  EXPECT_EQ(tooBig.Frame().size(), pppoe::kHeaderSize);
}

TEST(PppoeFrameBuilder, SessionFrameRoundTrips) {
  // On the session ethertype the code is 0 and the session id 0x1234. The payload is raw PPP
  // bytes, not tags.
  PppoeFrameBuilder builder({{2, 0, 0, 0, 0, 2}, {2, 0, 0, 0, 0, 1}, kEthertypeSession, 0, 0x1234});
  const Bytes ppp = {0xc0, 0x21, 0x01, 0x01, 0x00, 0x04};
  ASSERT_TRUE(builder.AddPayload(ppp));
  auto frame = PppoeFrame::Check(builder.Frame());
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->SessionId(), 0x1234);
  EXPECT_EQ(Bytes(frame->Payload().begin(), frame->Payload().end()), ppp);
}

}  // namespace

/*
 * Tests the PAP and CHAP body codecs against literal bytes. A PAP request is a length-prefixed
 * peer id followed by a length-prefixed password, and both parse and emit are checked. A PAP
 * message is one length byte and text clipped to the packet. A CHAP value is a length-prefixed
 * value whose name is whatever follows. Lengths that run past the data make the parsers fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe/wire/chap.h"
#include "probe/wire/pap.h"

using namespace ratimo::probe::wire;
using Bytes = std::vector<std::uint8_t>;

namespace {

std::string Text(std::span<const std::uint8_t> s) { return std::string(s.begin(), s.end()); }

TEST(PapWire, RequestRoundTripsAndRejectsLengthsPastTheData) {
  const Bytes request = {0x04, 't', 'e', 's', 't', 0x02, 'p', 'w'};
  EXPECT_EQ(EmitPapRequest("test", "pw"), request);
  auto parsed = ParsePapRequest(request);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(Text(parsed->peerId), "test");
  EXPECT_EQ(Text(parsed->password), "pw");

  // The bad inputs are an empty body, an id length of 5 over 4 bytes, and a password length of 3
  // over 2 bytes.
  for (const Bytes& bad : {Bytes{}, Bytes{0x05, 't', 'e', 's', 't'}, Bytes{0x01, 'a', 0x03, 'p', 'w'}})
    EXPECT_FALSE(ParsePapRequest(bad));
  // A 300-character id still gets a length byte of 255; only that byte is checked.
  EXPECT_EQ(EmitPapRequest(std::string(300, 'u'), "")[0], 255);
}

TEST(PapWire, MessageIsBoundedByThePacket) {
  EXPECT_EQ(Text(ParsePapMessage(Bytes{0x08, 'L', 'o', 'g', 'i', 'n', ' ', 'o', 'k'})), "Login ok");
  // The length 0xff runs past the two bytes that arrived, and the message is cut to them.
  EXPECT_EQ(Text(ParsePapMessage(Bytes{0xff, 'n', 'o'})), "no");
  EXPECT_TRUE(ParsePapMessage(Bytes{}).empty());
  EXPECT_EQ(EmitPapMessage("Welcome"), (Bytes{0x07, 'W', 'e', 'l', 'c', 'o', 'm', 'e'}));
}

TEST(ChapWire, ChallengeValueAndName) {
  const Bytes challenge = {0x04, 0xde, 0xad, 0xbe, 0xef, 'a', 'c'};
  auto parsed = ParseChapValue(challenge);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->value.size(), 4u);
  EXPECT_EQ(Text(parsed->name), "ac");
  const Bytes value = {0xde, 0xad, 0xbe, 0xef};
  EXPECT_EQ(EmitChapValue(value, "ac"), challenge);

  // The value length 5 runs past the two value bytes.
  EXPECT_FALSE(ParseChapValue(Bytes{0x05, 0x01, 0x02}));
  EXPECT_FALSE(ParseChapValue(Bytes{}));
  // A zero length with nothing after it is valid: the value and the name are both empty.
  auto noName = ParseChapValue(Bytes{0x00});
  ASSERT_TRUE(noName);
  EXPECT_TRUE(noName->value.empty() && noName->name.empty());
}

}  // namespace

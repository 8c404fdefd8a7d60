/*
 * Tests the PPP framing layer against literal bytes. The protocol field is parsed in its two-byte
 * form, in its one-byte form (only when that form is allowed), and with each kind of error. A
 * control packet's length field must fit within the bytes received, and anything past it is
 * dropped. The configuration-option walk is tested on good and malformed lengths. Finally, a
 * Configure-Request is emitted from options built with the append helpers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "probe/wire/lcp.h"
#include "probe/wire/ppp.h"

using namespace ratimo::probe::wire;
using Bytes = std::vector<std::uint8_t>;

namespace {

TEST(PppProtocolField, TwoByteOneByteAndBadFields) {
  const Bytes lcp = {0xc0, 0x21, 0x09};
  // 0xc0 0x21 is the protocol, and the single byte after it is the information.
  auto r = ParseProtocolField(lcp, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->protocol, ppp::kLcp);
  EXPECT_EQ(r->information.size(), 1u);

  // With an odd first byte the field is one byte long. This is accepted only when the second
  // argument allows it, and then 0x21 reads as IP.
  const Bytes compressedIp = {0x21, 0x45};
  EXPECT_EQ(ParseProtocolField(compressedIp, false).Error(), ProtocolFieldError::kCompressedNotNegotiated);
  r = ParseProtocolField(compressedIp, true);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->protocol, ppp::kIp);

  // With an even second byte, no protocol field can end there.
  EXPECT_EQ(ParseProtocolField(Bytes{0xc0, 0x20, 0x01}, true).Error(), ProtocolFieldError::kSecondByteEven);
  EXPECT_EQ(ParseProtocolField(Bytes{0xc0, 0x21}, true).Error(), ProtocolFieldError::kNoInformation);
  EXPECT_EQ(ParseProtocolField(Bytes{}, true).Error(), ProtocolFieldError::kEmpty);
}

TEST(PppControlPacket, LengthFieldShortensAndMustFit) {
  // pppd's request: MRU 1492, PAP, magic number; followed by two bytes of padding.
  const Bytes request = {0x01, 0x07, 0x00, 0x12, 0x01, 0x04, 0x05, 0xd4, 0x03, 0x04,
                         0xc0, 0x23, 0x05, 0x06, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00};
  // The length field is 0x0012 = 18 of the 20 bytes, so the 2 padding bytes are dropped and the
  // data is 18 - 4 = 14.
  auto packet = ControlPacket::Check(request);
  ASSERT_TRUE(packet);
  EXPECT_EQ(packet->Code(), cp::kConfigureRequest);
  EXPECT_EQ(packet->Identifier(), 7);
  EXPECT_EQ(packet->Data().size(), 14u);

  auto options = ParseConfigOptions(packet->Data());
  ASSERT_TRUE(options);
  // The three options are MRU 0x05d4 = 1492, authentication 0xc023, and the magic number. Each
  // view has type, data and whole, and whole includes the 2-byte header.
  ASSERT_EQ(options->size(), 3u);
  EXPECT_EQ((*options)[0].type, lcp::kMru);
  EXPECT_EQ(Bytes((*options)[0].data.begin(), (*options)[0].data.end()), (Bytes{0x05, 0xd4}));
  EXPECT_EQ((*options)[2].type, lcp::kMagicNumber);
  EXPECT_EQ((*options)[2].whole.size(), 6u);

  // The rejected packets are a length of 8 over 5 bytes, a length of 3 below the 4-byte header,
  // and a header cut to 3 bytes.
  EXPECT_FALSE(ControlPacket::Check(Bytes{0x01, 0x07, 0x00, 0x08, 0x01}));
  EXPECT_FALSE(ControlPacket::Check(Bytes{0x01, 0x07, 0x00, 0x03}));
  EXPECT_FALSE(ControlPacket::Check(Bytes{0x01, 0x07, 0x00}));
}

TEST(PppConfigOptions, MalformedLengths) {
  // A length of 1 is below the 2-byte header, and a length of 4 runs past 3 bytes. A lone type
  // byte runs out of data too, but an empty list parses as zero options.
  EXPECT_EQ(ParseConfigOptions(Bytes{0x01, 0x01}).Error(), OptionError::kBadHeaderLength);
  EXPECT_EQ(ParseConfigOptions(Bytes{0x01, 0x04, 0x05}).Error(), OptionError::kRanOutOfData);
  EXPECT_EQ(ParseConfigOptions(Bytes{0x01}).Error(), OptionError::kRanOutOfData);
  const auto none = ParseConfigOptions(Bytes{});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->size(), 0u);
}

TEST(PppControlPacket, EmitsProtocolHeaderAndOptions) {
  Bytes options;
  AppendOption16(options, lcp::kMru, 1492);
  AppendOption32(options, lcp::kMagicNumber, 0x01020304);
  Bytes out(64);
  const auto size = EmitControlPacket(out, ppp::kLcp, cp::kConfigureRequest, 3, options);
  out.resize(size);
  // The packet length is 0x0e = 14: 4 header bytes plus the 4-byte MRU and the 6-byte magic number
  // options. The 2 protocol bytes come before it.
  EXPECT_EQ(out, (Bytes{0xc0, 0x21, 0x01, 0x03, 0x00, 0x0e, 0x01, 0x04, 0x05, 0xd4, 0x05, 0x06, 0x01, 0x02,
                        0x03, 0x04}));
  Bytes small(5);
  // Five bytes cannot hold the protocol and the control header, and a size of 0 reports that
  // nothing fits.
  EXPECT_EQ(EmitControlPacket(small, ppp::kLcp, 1, 1, {}), 0u);
}

}  // namespace

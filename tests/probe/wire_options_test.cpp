// LCP and IPCP options: taken apart and built, against literal bytes.
#include <gtest/gtest.h>

#include <vector>

#include "probe/wire/ipcp.h"
#include "probe/wire/lcp.h"
#include "probe/wire/ppp.h"

using namespace ratimo::probe::wire;
using Bytes = std::vector<std::uint8_t>;

namespace {

TEST(LcpOptions, AuthenticationTakenApartAndBuilt) {
  const struct {
    const char* what;
    Bytes data;
    std::uint16_t protocol;
    std::uint8_t algorithm;
    bool rebuilt;  // the same bytes come out again
  } cases[] = {
      {"PAP", {0xc0, 0x23}, ppp::kPap, 0, true},
      {"CHAP with MD5", {0xc2, 0x23, 0x05}, ppp::kChap, lcp::kChapMd5, true},
      {"MS-CHAP", {0xc2, 0x23, 0x80}, ppp::kChap, 0x80, true},
      {"CHAP without its algorithm", {0xc2, 0x23}, ppp::kChap, 0, false},
  };
  for (const auto& c : cases) {
    const auto parsed = lcp::ParseAuthentication(c.data);
    EXPECT_EQ(parsed.protocol, c.protocol) << c.what;
    EXPECT_EQ(parsed.chapAlgorithm, c.algorithm) << c.what;
    if (!c.rebuilt) continue;
    Bytes out;
    lcp::EmitAuthentication(out, parsed);
    // The header is the type byte and a length of 2 plus the data. For CHAP with MD5 that length
    // is 5.
    Bytes expected = {lcp::kAuthentication, static_cast<std::uint8_t>(2 + c.data.size())};
    expected.insert(expected.end(), c.data.begin(), c.data.end());
    EXPECT_EQ(out, expected) << c.what;
  }
}

TEST(IpcpOptions, VanJacobsonTakenApartAndBuilt) {
  // The bytes are protocol 0x002d, max slot id 0x0f and the compress-slot-id flag 1. Missing slot
  // fields or another protocol yield no result.
  const auto vj = ipcp::ParseVanJacobson(Bytes{0x00, 0x2d, 0x0f, 0x01});
  ASSERT_TRUE(vj);
  EXPECT_EQ(vj->maxSlotId, 0x0f);
  EXPECT_EQ(vj->compressSlotId, 1);
  EXPECT_FALSE(ipcp::ParseVanJacobson(Bytes{0x00, 0x2d, 0x0f}));        // slot fields missing
  EXPECT_FALSE(ipcp::ParseVanJacobson(Bytes{0x00, 0x37, 0x0f, 0x01}));  // another protocol

  Bytes out;
  ipcp::EmitCompression(out, ipcp::kVanJacobson, {0x0f, 0x01});
  // The length is 6: 2 header bytes plus the 4 bytes of protocol, max slot and flag.
  EXPECT_EQ(out, (Bytes{ipcp::kCompression, 6, 0x00, 0x2d, 0x0f, 0x01}));
}

TEST(IpcpOptions, AddressesTakenApartAndBuilt) {
  Bytes out;
  ipcp::EmitAddresses(out, 0x0a400002, 0x0a400001);
  // The length is 10: 2 header bytes plus two big-endian addresses of 4 bytes each.
  EXPECT_EQ(out, (Bytes{ipcp::kIpAddresses, 10, 10, 64, 0, 2, 10, 64, 0, 1}));
  const auto options = ParseConfigOptions(out);
  ASSERT_TRUE(options);
  ASSERT_EQ(options->size(), 1u);
  // The fixed size for the type matches its 8 data bytes. Value32 reads the first address, and
  // ParseSecondAddress reads the bytes after it.
  EXPECT_EQ(ipcp::FixedSize((*options)[0].type), (*options)[0].data.size());
  EXPECT_EQ((*options)[0].Value32(), 0x0a400002u);
  EXPECT_EQ(ipcp::ParseSecondAddress((*options)[0].data), 0x0a400001u);
}

TEST(ConfigOptions, AnOptionLongerThanItsLengthByteCountsIsRefused) {
  Bytes out = {0xaa};
  EXPECT_TRUE(AppendOption(out, 1, Bytes(ppp::kMaxOptionData, 'x')));
  // The 0xaa prefix is kept. The option is 255 bytes, so kMaxOptionData is that length byte's
  // maximum less the 2 header bytes.
  ASSERT_EQ(out.size(), 1u + 255u);
  EXPECT_EQ(out[1 + ppp::kOptionLength], 255);
  out = {0xaa};
  EXPECT_FALSE(AppendOption(out, 1, Bytes(ppp::kMaxOptionData + 1, 'x')));
  // A refused option leaves the buffer exactly as it was, prefix and all.
  EXPECT_EQ(out, Bytes{0xaa});
}

}  // namespace

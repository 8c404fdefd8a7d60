// DNS query and reply walk over literal messages.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "probe/ip/dns_message.h"

namespace ratimo::probe::dns {
namespace {

using Bytes = std::vector<std::uint8_t>;

// inet_ntop reads the four bytes in memory order, so the value must already be in network order.
std::string Dotted(std::uint32_t networkOrder) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &networkOrder, text, sizeof text);
  return text;
}

TEST(DnsQuery, LabelsTypeAndClassAfterTheHeader) {
  // A 12-byte header (identifier, flags 0x0100 with only recursion desired set, one question,
  // other counts zero), then each label behind its length byte, the zero root byte, type A (1) and
  // class IN (1).
  const Bytes expected{0x12, 0x34, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0,
                       3, 'w', 'w', 'w', 4, 't', 'e', 's', 't', 0, 0, 1, 0, 1};
  EXPECT_EQ(EncodeQuery("www.test", kQueryId), expected);
  EXPECT_EQ(EncodeQuery("www.test.", kQueryId), expected) << "a final dot names the root";
}

TEST(DnsQuery, NamesThatCannotBeAsked) {
  // A length byte may announce at most 63; a 64-character label must be refused.
  const std::string label63(63, 'a'), label64(64, 'a');
  EXPECT_TRUE(EncodeQuery(label63 + ".test", kQueryId));
  EXPECT_FALSE(EncodeQuery(label64 + ".test", kQueryId)) << "a label over 63 characters";
  EXPECT_FALSE(EncodeQuery("", kQueryId));
  EXPECT_FALSE(EncodeQuery("a..b", kQueryId));
  EXPECT_FALSE(EncodeQuery(".a", kQueryId));
  std::string longName;
  // 32 labels of seven letters plus a dot make 256 characters, 255 without the final dot.
  for (int i = 0; i < 32; ++i) longName += "abcdefg.";
  EXPECT_TRUE(EncodeQuery(longName, kQueryId)) << "255 characters and the final dot";
  EXPECT_FALSE(EncodeQuery(longName + "x", kQueryId)) << "256 characters";
}

// The question for www.test, as dnsmasq echoes it, and the query that asked it.
const Bytes kQuestion{3, 'w', 'w', 'w', 4, 't', 'e', 's', 't', 0, 0, 1, 0, 1};
// Dereferenced at once, so this name must encode; each DecodeReply below checks the reply's
// identifier and question against it.
const Bytes kQuery = *EncodeQuery("www.test", kQueryId);

Bytes Reply(std::uint16_t flags, std::uint16_t answers, const Bytes& records, std::uint16_t id = kQueryId,
            const Bytes& question = kQuestion, std::uint8_t questions = 1) {
  // Big-endian header: identifier, flags, question count (one byte wide here), answer count, then
  // zero authority and additional counts.
  Bytes message{static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(flags >> 8),
                static_cast<std::uint8_t>(flags), 0, questions, static_cast<std::uint8_t>(answers >> 8),
                static_cast<std::uint8_t>(answers), 0, 0, 0, 0};
  message.insert(message.end(), question.begin(), question.end());
  message.insert(message.end(), records.begin(), records.end());
  return message;
}

// An answer whose name points at the question (offset 12).
Bytes Record(std::uint16_t type, std::uint16_t klass, const Bytes& data, Bytes name = {0xC0, 12}) {
  // Name, type, class, a TTL of 0x00000E10 (3600 seconds), the data length, then the data. The
  // default name {0xC0, 12} is a compression pointer to offset 12, where the question name starts
  // right after the header.
  Bytes record = name;
  record.insert(record.end(), {static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type),
                               static_cast<std::uint8_t>(klass >> 8), static_cast<std::uint8_t>(klass), 0, 0, 0x0e,
                               0x10, static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size())});
  record.insert(record.end(), data.begin(), data.end());
  return record;
}

const Bytes kAddress{10, 77, 0, 9};

TEST(DnsReply, FirstAddressAnswer) {
  const auto reply = DecodeReply(Reply(0x8180, 1, Record(kTypeA, kClassIn, kAddress)), kQuery);
  ASSERT_EQ(reply.kind, ReplyKind::kAddress);
  EXPECT_EQ(Dotted(reply.address), "10.77.0.9");
}

TEST(DnsReply, CnameSkippedThenAddress) {
  // www.test CNAME web.test (spelled out, then a pointer into it), web.test A 10.77.0.9
  const Bytes target{3, 'w', 'e', 'b', 0xC0, 16};
  Bytes records = Record(kTypeCname, kClassIn, target);
  // The question name fills offsets 12 to 21 and its type and class 22 to 25, so the CNAME record
  // starts at 26 and its data at 38. That data spells "web" and then points to 16, the "test"
  // label, so pointer 38 names web.test.
  const Bytes address = Record(kTypeA, kClassIn, kAddress, {0xC0, 38});  // "web" in the CNAME data
  records.insert(records.end(), address.begin(), address.end());
  const auto reply = DecodeReply(Reply(0x8180, 2, records), kQuery);
  ASSERT_EQ(reply.kind, ReplyKind::kAddress);
  EXPECT_EQ(Dotted(reply.address), "10.77.0.9");
}

TEST(DnsReply, NoAddress) {
  const Bytes good = Record(kTypeA, kClassIn, kAddress);
  Bytes truncated = Reply(0x8180, 1, good);
  truncated.pop_back();
  Bytes loop = Reply(0x8180, 1, Record(kTypeA, kClassIn, kAddress, {0xC0, 26}));  // points at itself
  // Offset 40 lies after this record's own start at 26, so following it would move forward in the
  // message.
  Bytes forward = Reply(0x8180, 1, Record(kTypeA, kClassIn, kAddress, {0xC0, 40}));
  // Top bits 01 mark a reserved label type, neither a length nor a pointer.
  Bytes reserved = Reply(0x8180, 1, Record(kTypeA, kClassIn, kAddress, {0x40, 12}));
  // 0xFFFF points to offset 16383, far past this message.
  Bytes outside = Reply(0x8180, 1, Record(kTypeA, kClassIn, kAddress, {0xFF, 0xFF}));
  const struct {
    const char* what;
    Bytes message;
  } cases[] = {
      {"NXDOMAIN", Reply(0x8183, 1, good)},
      {"response bit clear", Reply(0x0180, 1, good)},
      {"no answers", Reply(0x8180, 0, {})},
      {"answer count without answers", Reply(0x8180, 1, {})},
      {"class CH", Reply(0x8180, 1, Record(kTypeA, 3, kAddress))},
      {"six data bytes", Reply(0x8180, 1, Record(kTypeA, kClassIn, {1, 2, 3, 4, 5, 6}))},
      {"only a CNAME", Reply(0x8180, 1, Record(kTypeCname, kClassIn, {0xC0, 12}))},
      {"address cut short", truncated},
      {"pointer loop", loop},
      {"forward pointer", forward},
      {"reserved label type", reserved},
      {"pointer past the end", outside},
      {"question runs off the end", Bytes{0x12, 0x34, 0x81, 0x80, 0, 1, 0, 1, 0, 0, 0, 0, 3, 'w', 'w'}},
  };
  // Each of these replies answers our question but yields no usable address: an error code, a
  // clear response bit, a wrong class or data length, only an alias, or a name the walk cannot
  // follow.
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeReply(c.message, kQuery).kind, ReplyKind::kNoAddress) << c.what;
  }
}

// Kept apart from kNoAddress: a reply with another identifier, one shorter than a header, or a
// question other than exactly one A question for our name does not answer us at all.
TEST(DnsReply, NotOurs) {
  const Bytes address = Record(kTypeA, kClassIn, kAddress);
  const Bytes otherName{3, 'w', 'w', 'w', 5, 'o', 't', 'h', 'e', 'r', 0, 0, 1, 0, 1};
  const Bytes rootOnly{0, 0, 1, 0, 1};
  const struct {
    const char* what;
    Bytes message;
  } cases[] = {
      {"another identifier", Reply(0x8180, 1, address, 0x4321)},
      {"shorter than a header", Bytes{0x12, 0x34, 0x81}},
      {"no question, an answer for the root",
       Bytes{0x12, 0x34, 0x81, 0x80, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0x0e, 0x10, 0, 4, 10, 64, 0, 1}},
      {"another name asked", Reply(0x8180, 1, Record(kTypeA, kClassIn, kAddress), kQueryId, otherName)},
      {"the root asked", Reply(0x8180, 1, address, kQueryId, rootOnly)},
      {"two questions", Reply(0x8180, 1, address, kQueryId, kQuestion, 2)},
      {"another type asked", Reply(0x8180, 1, address, kQueryId, Bytes{3, 'w', 'w', 'w', 4, 't', 'e', 's', 't', 0, 0, 28, 0, 1})},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeReply(c.message, kQuery).kind, ReplyKind::kOtherQuery) << c.what;
}

TEST(DnsReply, TheQuestionEchoedInAnotherCaseIsOurs) {
  // The echoed name is compared without regard to ASCII case.
  const Bytes upper{3, 'W', 'w', 'W', 4, 'T', 'E', 'S', 'T', 0, 0, 1, 0, 1};
  EXPECT_EQ(DecodeReply(Reply(0x8180, 1, Record(kTypeA, kClassIn, kAddress), kQueryId, upper), kQuery).kind,
            ReplyKind::kAddress);
}

TEST(DnsName, PointerChainsAndLength) {
  // "a" at 0, then "b" + pointer to 0, then a pointer to 2: a chain that ends.
  const Bytes chain{1, 'a', 0, 1, 'b', 0xC0, 0, 0xC0, 3};
  // SkipName gives the offset just past the name as written, stopping after a two-byte pointer: 0
  // ends at 3, 3 ends at 7 after its pointer, and 7 ends at 9.
  EXPECT_EQ(SkipName(chain, 0), 3u);
  EXPECT_EQ(SkipName(chain, 3), 7u);
  EXPECT_EQ(SkipName(chain, 7), 9u);
  Bytes tooLong;
  for (int i = 0; i < 5; ++i) {
    tooLong.push_back(63);
    tooLong.insert(tooLong.end(), 63, 'x');
  }
  tooLong.push_back(0);
  // Five 63-letter labels make 315 characters before any dot, so skipping enforces the name length
  // too.
  EXPECT_FALSE(SkipName(tooLong, 0)) << "more than 255 characters";
}

}  // namespace
}  // namespace ratimo::probe::dns

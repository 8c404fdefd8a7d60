/*
 * Checks the data file format that EncodeRecords writes and DecodeRecords reads. The file holds a
 * record count, then for each record four 64-bit fields and a length-prefixed Windows-1252 name.
 * Count and name length switch to escaped wider forms when the short form cannot hold the value,
 * and names may also be read as UTF-16 and converted into the code page. DecodeRecords returns
 * either the records or an ArchiveErrorCause; Decoded and Failure each unwrap one case and flag
 * the other as a test failure.
 */
#include "engine/volumelog/record_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/volumelog/test_records.h"

namespace ratimo {
namespace {

using namespace std::string_literals;

using testing::MakeRecord;

// One record as the file has always held it: count 1, four 64-bit fields, "RAS".
const std::string kOneRecord =
    "\x01\x00"
    "\x65\x2e\x73\x3e\x00\x00\x00\x00"
    "\x10\x0e\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x18\x00\x00\x00\x00\x00"
    "\x00\x04\x00\x00\x00\x00\x00\x00"
    "\x03RAS"s;

// Returns an empty list after flagging the failure, so the test runs on to its remaining checks.
RecordList Decoded(const std::string& bytes) {
  auto decoded = DecodeRecords(bytes);
  EXPECT_TRUE(std::holds_alternative<RecordList>(decoded));
  return std::holds_alternative<RecordList>(decoded) ? std::get<RecordList>(decoded) : RecordList{};
}

ArchiveErrorCause Failure(const std::string& bytes) {
  auto decoded = DecodeRecords(bytes);
  EXPECT_TRUE(std::holds_alternative<ArchiveErrorCause>(decoded));
  return std::holds_alternative<ArchiveErrorCause>(decoded) ? std::get<ArchiveErrorCause>(decoded)
                                                            : ArchiveErrorCause::kNone;
}

// Two count bytes, 32 field bytes, one length byte and three letters make 38.
TEST(RecordFile, OneRecordIsThirtyEightBytes) {
  const std::string bytes = EncodeRecords({MakeRecord(1047735909, "RAS")});
  EXPECT_EQ(bytes, kOneRecord);
  const RecordList back = Decoded(kOneRecord);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].start, 1047735909);
  EXPECT_EQ(back[0].duration, 3600);
  EXPECT_EQ(back[0].rxBytes, 1572864u);
  EXPECT_EQ(back[0].txBytes, 1024u);
  EXPECT_EQ(back[0].name, "RAS");
}

TEST(RecordFile, EmptyListIsTwoZeroBytes) {
  EXPECT_EQ(EncodeRecords({}), "\x00\x00"s);
  EXPECT_TRUE(Decoded("\x00\x00"s).empty());
}

// The name field starts at offset 34, after 2 count bytes and 32 field bytes. There ü and € take
// one byte each.
TEST(RecordFile, NamesAreWindows1252OnDiskAndUtf8Inside) {
  const std::string bytes = EncodeRecords({MakeRecord(1, "Müller €")});
  EXPECT_EQ(bytes.substr(34), "\x08M\xFCller \x80"s);
  EXPECT_EQ(Decoded(bytes)[0].name, "Müller €");
  // What the code page cannot hold is stored as '?'.
  EXPECT_EQ(Decoded(EncodeRecords({MakeRecord(1, "Łódź")}))[0].name, "?ód?");
}

TEST(RecordFile, NegativeAndHugeFieldsRoundTrip) {
  const CConnectionInfo r = MakeRecord(-5, "x", ~std::uint64_t{0}, 1, -7);
  const CConnectionInfo back = Decoded(EncodeRecords({r}))[0];
  EXPECT_EQ(back.start, -5);
  EXPECT_EQ(back.duration, -7);
  EXPECT_EQ(back.rxBytes, ~std::uint64_t{0});
}

// Lengths 0 and 254 fit in one byte. From 255 the length goes through escapes, and the cases sit
// on each side of every switch.
TEST(RecordFile, NameLengthEscapesAtTheirBoundaries) {
  struct Case {
    std::size_t length;
    std::string prefix;
  };
  const Case cases[] = {
      {0, "\x00"s},
      {254, "\xFE"s},
      {255, "\xFF\xFF\x00"s},
      {0xFFFD, "\xFF\xFD\xFF"s},
      {0xFFFE, "\xFF\xFF\xFF\xFE\xFF\x00\x00"s},
      {0x10000, "\xFF\xFF\xFF\x00\x00\x01\x00"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string name(c.length, 'n');
    const std::string bytes = EncodeRecords({MakeRecord(1, name)});
    EXPECT_EQ(bytes.substr(34, c.prefix.size()), c.prefix);
    EXPECT_EQ(bytes.size(), 34 + c.prefix.size() + c.length);
    EXPECT_EQ(Decoded(bytes)[0].name, name);
  }
}

// A record with an empty name takes 33 bytes: 32 for the fields and one for the length. 0xFFFE
// still fits the two-byte count, while 0xFFFF needs the escaped wider count.
TEST(RecordFile, CountEscapeAtItsBoundary) {
  for (std::size_t count : {std::size_t{0xFFFE}, std::size_t{0xFFFF}}) {
    SCOPED_TRACE(count);
    const RecordList records(count, MakeRecord(7, ""));
    const std::string bytes = EncodeRecords(records);
    const std::string prefix = count == 0xFFFE ? "\xFE\xFF"s : "\xFF\xFF\xFF\xFF\x00\x00"s;
    EXPECT_EQ(bytes.substr(0, prefix.size()), prefix);
    EXPECT_EQ(bytes.size(), prefix.size() + count * 33);
    EXPECT_EQ(Decoded(bytes).size(), count);
  }
}

// Each case appends a UTF-16 name field to kOneRecord's fixed fields, in the short and the wider
// length forms. Characters the code page lacks come back as '?'.
TEST(RecordFile, Utf16NamesAreReadIntoTheCodePage) {
  const std::string fixed = kOneRecord.substr(0, 34);
  struct Case {
    const char* what;
    std::string name;  // length field and characters after the fixed fields
    std::string expected;
  };
  const Case cases[] = {
      {"short", "\xFF\xFE\xFF\x03M\x00\xFC\x00\x41\x01"s, "Mü?"},
      {"euro sign", "\xFF\xFE\xFF\x01\xAC\x20"s, "€"},
      {"three-byte length", "\xFF\xFE\xFF\xFF\x01\x00Z\x00"s, "Z"},
      {"seven-byte length", "\xFF\xFE\xFF\xFF\xFF\xFF\x01\x00\x00\x00Q\x00"s, "Q"},
      {"empty", "\xFF\xFE\xFF\x00"s, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decoded(fixed + c.name)[0].name, c.expected);
  }
}

// The cause depends on where and how the bytes run out, as each case records. A file cut inside
// the count gives kEndOfFile, while a count larger than the remaining bytes can hold gives
// kBadFormat.
TEST(RecordFile, DamagedFilesAreRejectedWithTheirCause) {
  const std::string fixed = kOneRecord.substr(0, 34);
  struct Case {
    const char* what;
    std::string bytes;
    ArchiveErrorCause cause;
  };
  const Case cases[] = {
      {"empty file", "", ArchiveErrorCause::kEndOfFile},
      {"half a count", "\x01"s, ArchiveErrorCause::kEndOfFile},
      {"wide count cut", "\xFF\xFF\x01\x00"s, ArchiveErrorCause::kEndOfFile},
      {"count beyond the bytes", "\x02\x00"s + kOneRecord.substr(2), ArchiveErrorCause::kBadFormat},
      {"huge wide count", "\xFF\xFF\xFF\xFF\xFF\xFF"s + kOneRecord.substr(2),
       ArchiveErrorCause::kBadFormat},
      {"record cut inside its fixed fields", kOneRecord.substr(0, 33), ArchiveErrorCause::kBadFormat},
      {"second record's fields cut", "\x02\x00"s + kOneRecord.substr(2) + std::string(30, '\0'),
       ArchiveErrorCause::kEndOfFile},
      {"name beyond the bytes", fixed + "\x05RAS"s, ArchiveErrorCause::kBadFormat},
      {"32-bit length beyond the bytes", fixed + "\xFF\xFF\xFF\xFF\xFF\xFF\x7F"s,
       ArchiveErrorCause::kBadFormat},
      {"utf-16 length beyond the bytes", fixed + "\xFF\xFE\xFF\x02M\x00"s,
       ArchiveErrorCause::kBadFormat},
      {"length field cut", fixed + "\xFF\x01"s, ArchiveErrorCause::kEndOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Failure(c.bytes), c.cause);
  }
}

// The second record's 300-letter name needs the escaped length. Every prefix shorter than the
// whole file must fail rather than decode as fewer records.
TEST(RecordFile, EveryTruncationOfAFileFails) {
  const std::string bytes = EncodeRecords({MakeRecord(1, "erste"), MakeRecord(2, std::string(300, 'z'))});
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_TRUE(std::holds_alternative<ArchiveErrorCause>(DecodeRecords(bytes.substr(0, length))));
  }
}

// Decoding stops after the counted records, so trailing bytes are no error.
TEST(RecordFile, BytesAfterTheLastRecordAreIgnored) {
  EXPECT_EQ(Decoded(kOneRecord + "rest"s).size(), 1u);
}

}  // namespace
}  // namespace ratimo

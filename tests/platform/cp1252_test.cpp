/*
 * Tests the conversion between Windows-1252 bytes and UTF-8, both ways. Every single byte must
 * survive a round trip, and a sample of bytes must map to fixed code points. Text outside the code
 * page, or malformed UTF-8, must become '?'. UTF-16 must convert to UTF-8, with a lone surrogate
 * becoming U+FFFD.
 */
#include "platform/cp1252.h"

#include <gtest/gtest.h>

namespace ratimo {
namespace {

TEST(Cp1252, EveryByteRoundTripsThroughUtf8) {
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), one) << "byte " << b;
  }
}

TEST(Cp1252, KnownMappings) {
  struct Case { unsigned char byte; const char* utf8; };
  // The unassigned slots 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the C1 control of the same value,
  // so all 256 bytes stay reversible. 0x80, 0x8A and 0x9F map to characters above Latin-1, and the
  // higher bytes shown equal their code point.
  const Case cases[] = {
      {0x80, "\u20AC"}, {0x81, "\u0081"}, {0x8A, "\u0160"}, {0x8D, "\u008D"},
      {0x8F, "\u008F"}, {0x90, "\u0090"}, {0x9D, "\u009D"}, {0x9F, "\u0178"},
      {0xE4, "\u00E4"}, {0xDF, "\u00DF"}, {0xFF, "\u00FF"}, {0x41, "A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8);
    EXPECT_EQ(Utf8ToCp1252(c.utf8), std::string(1, static_cast<char>(c.byte)));
  }
}

// A malformed sequence gives one '?' however many bytes it spans: the two bytes of the overlong
// NUL and the three bytes of the encoded surrogate each yield a single '?'.
TEST(Cp1252, UnmappableAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1252("\u4E2D x"), "? x");            // CJK: not in the page
  EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");                   // truncated sequence
  EXPECT_EQ(Utf8ToCp1252("a\xFF" "b"), "a?b");            // invalid lead byte
  EXPECT_EQ(Utf8ToCp1252("\xC0\x80"), "?");               // overlong NUL
  EXPECT_EQ(Utf8ToCp1252("\xED\xA0\x80"), "?");           // encoded surrogate
}

TEST(Cp1252, Utf16ToUtf8) {
  EXPECT_EQ(Utf16ToUtf8(u"M\u00FCller"), "M\u00FCller");
  // A character beyond the BMP arrives as a surrogate pair and must come out as one four-byte
  // UTF-8 sequence.
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\U0001F600");
  std::u16string lone(1, static_cast<char16_t>(0xD800));
  EXPECT_EQ(Utf16ToUtf8(lone), "\uFFFD");
}

}  // namespace
}  // namespace ratimo

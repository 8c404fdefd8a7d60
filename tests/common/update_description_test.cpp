// The update description: its checksum (against values computed apart from this code, with
// Python's zlib), its INI values, its release-notes blocks, and texts that are refused.
#include <gtest/gtest.h>

#include "common/update_description.h"

namespace ratimo {
namespace {

// The covered text's checksum 0x901A0738 was computed with zlib.crc32(text, 0xFFFFFFFF) over the
// text from the third line on, CR LF read as LF.
const std::string kBody =
    "[Version]\r\nBuild=57\r\nAWT_Access=http://fs.orvel.example/orvelwebservice/zqorvelconfiguration.aspx\r\n"
    "Notes57=N57\r\n[Options]\r\nTestFlags = 3\r\n[TTVersion]\r\nbuild=22\r\n[Version]\r\nBuild=99\r\n"
    "<N57>\r\n{\\rtf1 Neu}\r\n<\\N57>\r\n";

TEST(UpdateDescription, TheChecksumOfAbcIsTheKnownValue) {
  EXPECT_EQ(UpdateChecksum("abc"), 0x359A672Fu);
  EXPECT_EQ(UpdateChecksum(""), 0xFFFFFFFFu);  // the final inversion of an untouched register
}

TEST(UpdateDescription, ValuesAndNotesOfAValidDescription) {
  const auto description = UpdateDescription::Parse("; 901A0738\r\nvom Server\r\n" + kBody);
  ASSERT_TRUE(description);
  EXPECT_EQ(description->Integer("Version", "Build", 0), 57) << "the first of two equal keys wins";
  EXPECT_EQ(description->Integer("ttversion", "BUILD", 0), 22) << "names in any case";
  EXPECT_EQ(description->Integer("Options", "TestFlags", 0), 3);
  EXPECT_EQ(description->Integer("Options", "Fehlt", 7), 7);
  EXPECT_EQ(description->Value("Version", "AWT_Access"),
            "http://fs.orvel.example/orvelwebservice/zqorvelconfiguration.aspx");
  EXPECT_EQ(description->NotesBlock("N57"), "{\\rtf1 Neu}\n<\\N57>\n");
  EXPECT_FALSE(description->NotesBlock("N58"));
  // Keys as written and in order, a repeated one once; a section missing has none.
  EXPECT_EQ(description->Keys("version"),
            (std::vector<std::string>{"Build", "AWT_Access", "Notes57"}));
  EXPECT_TRUE(description->Keys("Fehlt").empty());
}

TEST(UpdateDescription, DamagedOrUncheckedTextsAreRefused) {
  const std::string refused[] = {
      "; 901A0739\r\n\r\n" + kBody,                  // wrong checksum
      ";\r\n\r\n" + kBody,                           // no checksum
      "; zz\r\n\r\n" + kBody,                        // not hexadecimal
      "; 901A0738\r\n\r\n" + kBody + "Build=100\r\n",  // text added after the checksum was made
      "",
  };
  for (const auto& text : refused) EXPECT_FALSE(UpdateDescription::Parse(text)) << text.substr(0, 20);
}

}  // namespace
}  // namespace ratimo

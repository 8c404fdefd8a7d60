// The volume log's pages written for the browser.
#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "tests/service/service_test_support.h"
#include "ui/core/volume_pages.h"

namespace ratimo::ui {
namespace {

// Pages are converted to Windows-1252 ("Ä" becomes 0xC4, "ö" 0xF6, "ß" 0xDF). Bare LF becomes CRLF
// while an existing CRLF is not doubled, so "Mai\r\nJuni\n" gives "Mai\r\nJuni\r\n".
TEST(VolumePages, WrittenAsWindows1252WithCrLfAndTheFrameLast) {
  test::TempFolder folder;
  const auto pages = folder.path() / "data";
  const WrittenPages written =
      WriteVolumePages(pages, {"<frame>\nÄ</frame>", "m.htm", "Mai\r\nJuni\n", "d.htm", "Größe"});
  ASSERT_EQ(written.frame, pages / "Ratimo.htm");
  EXPECT_EQ(written.problems, "");
  EXPECT_EQ(ReadWholeFile(pages / "Ratimo.htm").bytes, "<frame>\r\n\xC4</frame>");
  EXPECT_EQ(ReadWholeFile(pages / "m.htm").bytes, "Mai\r\nJuni\r\n");
  // The literal is split so that the "e" is not read as part of the hex escape \xDF.
  EXPECT_EQ(ReadWholeFile(pages / "d.htm").bytes, "Gr\xF6\xDF" "e");
}

TEST(VolumePages, EmptyLogStillGivesTheFrameAndAnEmptyFrameIsNotOpened) {
  test::TempFolder folder;
  EXPECT_EQ(WriteVolumePages(folder.path(), {"<frame/>", "", "", "", ""}).frame, folder.path() / "Ratimo.htm");
  // Empty page names and contents write nothing, so the folder holds exactly the frame.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
  // An empty frame gives no frame path even though a page is supplied.
  EXPECT_EQ(WriteVolumePages(folder.path() / "none", {"", "m.htm", "x", "", ""}).frame, std::nullopt);
}

TEST(VolumePages, OnlyBareNamesFromTheService) {
  test::TempFolder folder;
  const auto pages = folder.path() / "data";
  // Names with a separator, the dot entries and the frame's own name are all refused, and the
  // frame is never overwritten by the page content "bad".
  for (const std::string name : {"../escape.htm", "/tmp/abs.htm", "sub/x.htm", "..", ".", "Ratimo.htm"}) {
    const WrittenPages written = WriteVolumePages(pages, {"<frame/>", name, "bad", "", ""});
    EXPECT_NE(written.problems.find("kein einfacher Dateiname"), std::string::npos) << name;
    EXPECT_EQ(ReadWholeFile(pages / "Ratimo.htm").bytes, "<frame/>") << name;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "escape.htm"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pages), {}), 1);
}

TEST(VolumePages, AFolderThatCannotBeMadeOpensNothing) {
  test::TempFolder folder;
  // A file where the data folder should be: no folder, no pages, no browser.
  ASSERT_EQ(ReplaceFile(folder.path() / "data", "x", Durability::kReplaceOnly), 0);
  const WrittenPages written = WriteVolumePages(folder.path() / "data", {"<frame/>", "m.htm", "x", "", ""});
  EXPECT_EQ(written.frame, std::nullopt);
  EXPECT_NE(written.problems.find("kann nicht angelegt werden"), std::string::npos);
}

}  // namespace
}  // namespace ratimo::ui

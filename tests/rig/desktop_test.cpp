// The desktop: find a test window, read its properties and take a screenshot.
#include <fstream>

#include "tests/rig/rig_fixture.h"

namespace ratimo::rig {
namespace {

// Width and height from a PNG's IHDR chunk, or {0, 0} when it is no PNG.
std::pair<unsigned, unsigned> pngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  if (!in || std::string(reinterpret_cast<char*>(head), 8) != "\x89PNG\r\n\x1a\n" ||
      std::string(reinterpret_cast<char*>(head + 12), 4) != "IHDR")
    return {0, 0};
  auto be32 = [&](int at) { return unsigned(head[at]) << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
  return {be32(16), be32(20)};
}

using RigDesktop = RigTest;

TEST_F(RigDesktop, ScreenshotOfTestWindowIsPngOfItsSize) {
  auto desktop = rig().desktop("desk");
  rig().call({"spawn", "window", "-", "env", "DISPLAY=" + desktop.display(), "xmessage", "-title",
              "rig window", "-geometry", "320x140", "Hallo vom Prüfstand"});
  auto window = desktop.findWindow("^rig window$");
  EXPECT_EQ(desktop.property(window, "WM_CLASS"), "\"xmessage\", \"Xmessage\"");

  auto png = outputDir() / "window.png";
  desktop.screenshot(window, png);
  EXPECT_EQ(pngSize(png), std::make_pair(320u, 140u));
  auto screen = outputDir() / "screen.png";
  desktop.screenshot("root", screen);
  EXPECT_EQ(pngSize(screen), std::make_pair(1024u, 768u));
}

}  // namespace
}  // namespace ratimo::rig

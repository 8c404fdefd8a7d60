// The dots of a capital umlaut stay visible in a label laid out at its size hint.
#include "check/app/umlaut_room.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>

namespace ratimo::check {
namespace {

// Dark pixels of `text` drawn by a label exactly as high as it asks to be.
int InkOfLabel(const QString& text) {
  QWidget page;
  auto* label = new QLabel(text, &page);
  MakeRoomForCapitalUmlauts(page);
  label->resize(label->sizeHint());
  const QImage image = label->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  return dark;
}

TEST(UmlautRoom, ALabelAtItsSizeHintShowsTheDotsOfCapitalUmlauts) {
  int argc = 1;
  char name[] = "umlaut_room_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  for (const auto& [plain, umlaut] : {std::pair{"DFU", "DFÜ"}, std::pair{"O", "Ö"}, std::pair{"A", "Ä"}}) {
    EXPECT_GT(InkOfLabel(QString::fromUtf8(umlaut)), InkOfLabel(QString::fromUtf8(plain))) << umlaut;
  }
}

}  // namespace
}  // namespace ratimo::check

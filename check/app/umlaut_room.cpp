/*
 * Measures how far capital umlaut dots rise above a font's ascent and adds that height to the top
 * margin of each label under a widget, so a label sized to its hint shows the dots.
 */
#include "check/app/umlaut_room.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace ratimo::check {

int CapitalUmlautOvershoot(const QFont& font) {
  const QFontMetrics metrics(font);
  // The tight rectangle's top is negative above the baseline, so its negation is the ink height;
  // for example a top of -14 against an ascent of 12 gives 2, and dots within the ascent give 0.
  return std::max(0, -metrics.tightBoundingRect(QStringLiteral("ÄÖÜ")).top() - metrics.ascent());
}

void MakeRoomForCapitalUmlauts(QWidget& root) {
  for (QLabel* label : root.findChildren<QLabel*>()) {
    QMargins margins = label->contentsMargins();
    margins.setTop(margins.top() + CapitalUmlautOvershoot(label->font()));
    label->setContentsMargins(margins);
  }
}

}  // namespace ratimo::check

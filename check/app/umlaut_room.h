#pragma once

#include <QFont>
#include <QWidget>

namespace ratimo::check {

// How far the dots of capital umlauts ("Ä", "Ö", "Ü") reach above the font's ascent (DejaVu Sans
// at 9 pt: 2 px). A widget only as high as the font's line clips them there.
int CapitalUmlautOvershoot(const QFont& font);

// Gives every label below `root` that overshoot as room above its text, so a label laid out at
// its size hint (a heading above a list, a help line) shows the dots whole.
void MakeRoomForCapitalUmlauts(QWidget& root);

}  // namespace ratimo::check

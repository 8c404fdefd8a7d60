/*
 * Builds the test and mode tool buttons on a display widget with one flat style and fixed size,
 * and forwards their clicks to the display's actions. The test button's background and tooltip
 * change to report a connection test result, and reset brings back the normal look.
 */
#include "ui/display_buttons.h"

namespace ratimo::ui {
namespace {

QString ButtonStyle(const QString& background) {
  return QStringLiteral("QToolButton { border: 1px solid #3a4c60; border-radius: 4px; background: %1; }"
                        "QToolButton:hover { background: #2c3e52; }"
                        "QToolButton:disabled { border-color: #26333f; }")
      .arg(background);
}

}  // namespace

DisplayButtons::DisplayButtons(QWidget* parent, const DisplayActions& actions, Glyph modeGlyph, const QString& modeTip)
    : test_(parent), mode_(parent) {
  for (auto* button : {&test_, &mode_}) {
    button->setAutoRaise(true);
    button->setIconSize({18, 18});
    button->setFixedSize(26, 26);
    button->setStyleSheet(ButtonStyle(QStringLiteral("transparent")));
  }
  test_.setIcon(GlyphIcon(Glyph::Test, 18));
  test_.setToolTip(QStringLiteral("Verbindungstest durchführen"));
  mode_.setIcon(GlyphIcon(modeGlyph, 18));
  mode_.setToolTip(modeTip);
  // Each lambda holds its own copy of the std::function, so the DisplayActions passed in need not
  // outlive the constructor. With parent as context, the connection ends when the parent is
  // destroyed.
  QObject::connect(&test_, &QToolButton::clicked, parent, [test = actions.test] { test(); });
  QObject::connect(&mode_, &QToolButton::clicked, parent, [switchMode = actions.switchMode] { switchMode(); });
}

void DisplayButtons::Place(QPoint test, QPoint mode) {
  test_.move(test);
  mode_.move(mode);
}

void DisplayButtons::SetTestEnabled(bool enabled) { test_.setEnabled(enabled); }

void DisplayButtons::ShowTestResult(bool passed) {
  // Restyling with ButtonStyle keeps the border, hover and disabled rules and swaps only the
  // background colour.
  test_.setStyleSheet(ButtonStyle(passed ? QStringLiteral("#2f7d4a") : QStringLiteral("#9b2f2f")));
  test_.setToolTip(passed ? QStringLiteral("Orvel Verbindungstest erfolgreich!")
                          : QStringLiteral("Orvel Verbindungstest gescheitert!"));
}

void DisplayButtons::ResetTestResult() {
  test_.setStyleSheet(ButtonStyle(QStringLiteral("transparent")));
  test_.setToolTip(QStringLiteral("Verbindungstest durchführen"));
}

}  // namespace ratimo::ui

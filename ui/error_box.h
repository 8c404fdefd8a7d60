// The error box of the user interface: shown without waiting (the rates go on while it is open),
// wide enough that the German texts keep their own line breaks.
#pragma once
#include <QString>

namespace ratimo::ui {

void ShowErrorBox(const QString& text);

}  // namespace ratimo::ui

// "Orvel Ratimo - Einstellungen": the five pages of the options, opened on the page the
// profile names. Here they show what is in force; changing it belongs to the pages' own work.
#pragma once
#include <QDialog>
#include <functional>

#include "ui/core/frame_logic.h"
#include "ui/core/ui_profile.h"

namespace ratimo::ui {

class OptionsSheet final : public QDialog {
 public:
  // `pageChanged` gets the index of each page the user turns to.
  OptionsSheet(const UiProfile& profile, const LineConfig& line, std::function<void(int)> pageChanged);
};

}  // namespace ratimo::ui

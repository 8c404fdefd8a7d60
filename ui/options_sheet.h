// "Orvel Ratimo - Einstellungen": the five pages. The sheet edits a copy of the profile; the
// pages' rules (ui/core/options_pages) say what is shown and what apply writes; the frame does
// the rest through the actions.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>
#include <optional>

#include "ui/core/frame_logic.h"
#include "ui/core/options_pages.h"
#include "ui/core/program_version.h"
#include "ui/core/ui_profile.h"

namespace ratimo::ui {

struct SheetFacts {
  UiProfile profile;
  LineConfig line;
  ProgramVersion version;
  bool online = false;
  bool wizardAvailable = false;
};

struct SheetActions {
  std::function<void(int page)> pageChanged;
  // The pages' values in `profile`; `startSwitchedOff`: the start box was touched and is off.
  std::function<void(const UiProfile& profile, bool scaleReset, bool startSwitchedOff)> apply;
  // After OK or Cancel (not after the window's own close button).
  std::function<void()> finished;
  std::function<void()> showLog, clearLog, startWizard, checkUpdate;
  // The help's topic (ui/core/help_topics).
  std::function<void(int topic)> help;
  std::function<void(std::int32_t mode, std::function<void(std::vector<AdapterItem>)>)> readAdapters;
};

class OptionsSheet final : public QDialog {
 public:
  OptionsSheet(SheetFacts facts, SheetActions actions);
  // A dial-up connection came or went: the test button follows.
  void SetOnline(bool online);
  // The Info page's update button is off while a check runs.
  void SetUpdateRunning(bool running);

 private:
  QWidget* GeneralPage();
  QWidget* NetworkPage();
  QWidget* OptimizerPage();
  QWidget* CheckPage();
  QWidget* AboutPage();
  void Apply();
  void UpdateGeneral();
  void UpdateNetwork();
  void FillAdapters(QComboBox* list, const std::vector<AdapterItem>& items, const std::string& selected);
  GeneralChoice General() const;
  NetworkChoice Network() const;

  SheetFacts facts_;
  SheetActions actions_;
  QTabWidget tabs_;
  bool startTouched_ = false;
  // Page "Allgemein".
  QCheckBox* start_ = nullptr;
  QCheckBox* logging_ = nullptr;
  QCheckBox* monitoring_ = nullptr;
  QCheckBox* display_ = nullptr;
  QRadioButton *always_ = nullptr, *whileConnected_ = nullptr, *toolbar_ = nullptr, *compact_ = nullptr;
  // Page "Zugangsumgebung".
  QComboBox* product_ = nullptr;
  QCheckBox* symmetric_ = nullptr;
  QRadioButton *single_ = nullptr, *multi_ = nullptr, *noRouter_ = nullptr, *router_ = nullptr;
  QLabel *lanLabel_ = nullptr, *dvbLabel_ = nullptr;
  QComboBox *lanList_ = nullptr, *dvbList_ = nullptr;
  QWidget* environment_ = nullptr;
  // Page "Optimierung".
  QRadioButton *standard_ = nullptr, *optimized_ = nullptr;
  // Page "Verbindungstest".
  QPushButton* testStart_ = nullptr;
  // Page "Info".
  QCheckBox* autoUpdate_ = nullptr;
  QPushButton* updateButton_ = nullptr;
};

}  // namespace ratimo::ui

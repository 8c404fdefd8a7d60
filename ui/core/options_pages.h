// The options sheet's pages without widgets: what each page shows from the profile, which of
// its controls are shown and enabled for the choices made, and what its apply writes back.
#pragma once
#include <cstdint>
#include <string>

#include "ui/core/ui_profile.h"

namespace ratimo::ui {

// Page "Allgemein".
struct GeneralChoice {
  bool startWithSystem = false;
  bool logging = false;
  bool tapiMonitor = false;
  bool displayOn = false;
  bool onlyWhileConnected = false;
  bool compact = false;
};
struct GeneralControls {
  bool whenEnabled = false;  // "immer" / "nur während einer Verbindung"
  bool kindEnabled = false;  // "Symbolleiste" / "Kompaktmodus"
};
GeneralChoice GeneralFrom(const UiProfile& profile);
GeneralControls GeneralControlState(const GeneralChoice& choice, std::int32_t mode);
// The monitoring box is offered only while monitoring is off when the page is made.
inline bool MonitoringBoxShown(const UiProfile& profile) { return profile.tapiMonitor == 0; }
void ApplyGeneral(UiProfile& profile, const GeneralChoice& choice);

// Page "Zugangsumgebung".
struct NetworkChoice {
  std::int32_t product = 0;
  bool symmetric = false;
  bool multiPc = false;
  bool router = false;
  std::string lanAdapter = {}, satelliteAdapter = {};  // the selected items' identities
};
struct NetworkControls {
  bool symmetricShown = false;
  bool environmentShown = false;  // the environment and router radios and the adapter list
  bool routerEnabled = false;
  bool lanListEnabled = false;
  bool dvbShown = false;
};
NetworkChoice NetworkFrom(const UiProfile& profile);
NetworkControls NetworkControlState(const NetworkChoice& choice);
std::int32_t ModeFor(const NetworkChoice& choice);
// Returns whether the scale starts again (the product or the symmetric line changed).
bool ApplyNetwork(UiProfile& profile, const NetworkChoice& choice);
// An adapter list's line: "description (a.b.c.d)", the address's most significant byte first.
std::string LanAdapterItem(const std::string& description, std::int32_t address);
// An adapter's full text shows as its tooltip only when the list cuts it.
inline constexpr std::size_t kAdapterTipChars = 40;

}  // namespace ratimo::ui

/*
 * Turns the profile into the plain choices of the "Allgemein" and "Zugangsumgebung" pages and
 * writes them back. It also decides which controls are enabled or shown, and formats an adapter's
 * list line. The From functions fill a page, the ControlState functions follow each change, and
 * the Apply functions store the result on OK.
 */
#include "ui/core/options_pages.h"

#include <cstdio>

#include "common/network_mode.h"

namespace ratimo::ui {
namespace {

// Sets the bit when `on` is true and clears it otherwise, leaving every other bit unchanged.
void SetBit(std::uint32_t& bits, std::uint32_t bit, bool on) { bits = on ? bits | bit : bits & ~bit; }

}  // namespace

GeneralChoice GeneralFrom(const UiProfile& p) {
  return {p.startWithSystem != 0,
          p.logging != 0,
          p.tapiMonitor != 0,
          (p.displayFlags & kDisplayOn) != 0,
          (p.displayFlags & kOnlyWhileConnected) != 0,
          (p.displayFlags & kCompactWindow) != 0};
}

GeneralControls GeneralControlState(const GeneralChoice& choice, std::int32_t mode) {
  // The "when" radios depend on the mode as well. In LAN mode this PC has no connection of its
  // own, so "only while connected" cannot apply there.
  return {choice.displayOn && mode != LAN, choice.displayOn};
}

void ApplyGeneral(UiProfile& p, const GeneralChoice& choice) {
  p.startWithSystem = choice.startWithSystem;
  p.logging = choice.logging;
  p.tapiMonitor = choice.tapiMonitor;
  SetBit(p.displayFlags, kDisplayOn, choice.displayOn);
  SetBit(p.displayFlags, kOnlyWhileConnected, choice.onlyWhileConnected);
  SetBit(p.displayFlags, kCompactWindow, choice.compact);
}

NetworkChoice NetworkFrom(const UiProfile& p) {
  return {p.product, (p.accessBits & kSymmetric) != 0, (p.accessBits & kMultiPc) != 0,
          (p.accessBits & kRouter) != 0, p.lanAdapter, p.satelliteAdapter};
}

NetworkControls NetworkControlState(const NetworkChoice& c) {
  const bool satellite = c.product == Orvel_Satellite;
  // The fields follow NetworkControls in order. Satellite hides the environment radios and shows
  // the DVB list. The router radio needs multiPc, and the LAN list needs both multiPc and router.
  return {c.product == Orvel_Business, !satellite, !satellite && c.multiPc, !satellite && c.multiPc && c.router,
          satellite};
}

std::int32_t ModeFor(const NetworkChoice& c) {
  if (c.product == Orvel_Satellite) return Satellite;
  // Only a multi-PC setup with a router measures a LAN adapter. Every other non-satellite choice
  // dials up through RAS.
  return c.multiPc && c.router ? LAN : RAS;
}

bool ApplyNetwork(UiProfile& p, const NetworkChoice& c) {
  // The box is shown for the business line only; a hidden tick means nothing.
  const bool symmetric = c.symmetric && c.product == Orvel_Business;
  // The comparison runs before the bits are written, so it sees the stored product and symmetric
  // flag. Choosing the same product again with an unchanged effective symmetric flag gives false.
  const bool reset = c.product != p.product || symmetric != ((p.accessBits & kSymmetric) != 0);
  SetBit(p.accessBits, kRouter, c.router);
  SetBit(p.accessBits, kMultiPc, c.multiPc);
  SetBit(p.accessBits, kSymmetric, symmetric);
  p.product = c.product;
  p.mode = ModeFor(c);
  p.lanAdapter = FitAdapterField(c.lanAdapter);
  p.satelliteAdapter = FitAdapterField(c.satelliteAdapter);
  return reset;
}

std::string LanAdapterItem(const std::string& description, std::int32_t address) {
  const auto a = static_cast<std::uint32_t>(address);
  char text[32];
  std::snprintf(text, sizeof text, " (%u.%u.%u.%u)", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
  return description + text;
}

}  // namespace ratimo::ui

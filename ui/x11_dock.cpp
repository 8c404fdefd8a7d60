/*
 * Free functions that use Qt's own X connection to mark a window as a dock, write the strip it
 * reserves, read the strips other clients reserve, and claim or release a per-edge X selection
 * that lets one auto-hidden bar hold each edge. Each one works on the widget's native window id,
 * so the native window must exist first. Without an X connection they do nothing and return
 * neutral results: the full screen, and a claim granted. Each write is flushed at once, so the
 * window manager sees it before the next step.
 */
#include "ui/x11_dock.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

#include <memory>
#include <string>

namespace ratimo::ui {
namespace {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// Interns the atom with a round trip, creating it if absent; a failed reply gives NONE.
xcb_atom_t Atom(xcb_connection_t* c, const std::string& name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr),
      &free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The root window of the first screen listed by the server.
xcb_window_t Root(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// CARDINAL or WINDOW values of a property, at most `count`.
std::vector<std::uint32_t> Values(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                  std::uint32_t count) {
  // The length is given in 32-bit units, so `count` limits how many values are fetched.
  std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, count), nullptr), &free);
  if (!reply || reply->format != 32) return {};
  const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // The value length is in 32-bit items here, so 12 cardinals give 12 entries.
  return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

// One selection name per edge, so bars on different edges never contend.
std::string EdgeSelection(std::int32_t edge) { return "_RATIMO_AUTOHIDE_BAR_EDGE" + std::to_string(edge); }

}  // namespace

void SetDockType(QWidget& window) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const xcb_atom_t dock = Atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      Atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
  xcb_flush(c);
}

void SetStrut(QWidget& window, const std::array<std::uint32_t, 12>& strut) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, Atom(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12,
                      strut.data());
  // The older property takes the first four values of the same array: left, right, top and bottom.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, Atom(c, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut.data());
  xcb_flush(c);
}

Rect AreaOfOtherDocks(QWidget& window, const Rect& screen) {
  Rect area = screen;
  xcb_connection_t* c = Connection();
  if (!c) return area;
  const xcb_atom_t partial = Atom(c, "_NET_WM_STRUT_PARTIAL"), plain = Atom(c, "_NET_WM_STRUT");
  const auto self = static_cast<xcb_window_t>(window.winId());
  // Up to 4096 managed windows are inspected; the bar's own strut is skipped.
  for (std::uint32_t client : Values(c, Root(c), Atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096)) {
    if (client == self) continue;
    auto strut = Values(c, client, partial, XCB_ATOM_CARDINAL, 12);
    // Clients with no partial strut fall back to the plain one; those with neither reserve
    // nothing.
    if (strut.size() < 4) strut = Values(c, client, plain, XCB_ATOM_CARDINAL, 4);
    if (strut.size() < 4) continue;
    // The largest strip on each side wins; for example, a 32-pixel strip at the top of a screen
    // starting at 0 moves the area's top to 32.
    area.left = std::max<std::int32_t>(area.left, screen.left + static_cast<std::int32_t>(strut[0]));
    area.right = std::min<std::int32_t>(area.right, screen.right - static_cast<std::int32_t>(strut[1]));
    area.top = std::max<std::int32_t>(area.top, screen.top + static_cast<std::int32_t>(strut[2]));
    area.bottom = std::min<std::int32_t>(area.bottom, screen.bottom - static_cast<std::int32_t>(strut[3]));
  }
  return area;
}

bool ClaimAutoHideEdge(QWidget& window, std::int32_t edge) {
  xcb_connection_t* c = Connection();
  if (!c) return true;
  const xcb_atom_t selection = Atom(c, EdgeSelection(edge));
  const auto self = static_cast<xcb_window_t>(window.winId());
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &free);
  // The edge is refused only when a different window owns the selection; the bar may claim again
  // what it already holds.
  if (owner && owner->owner != XCB_WINDOW_NONE && owner->owner != self) return false;
  xcb_set_selection_owner(c, self, selection, XCB_CURRENT_TIME);
  xcb_flush(c);
  return true;
}

void ReleaseAutoHideEdge(QWidget& window, std::int32_t edge) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const xcb_atom_t selection = Atom(c, EdgeSelection(edge));
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &free);
  // Only the bar's own claim is dropped, so releasing never frees an edge another bar holds.
  if (owner && owner->owner == static_cast<xcb_window_t>(window.winId()))
    xcb_set_selection_owner(c, XCB_WINDOW_NONE, selection, XCB_CURRENT_TIME);
  xcb_flush(c);
}

}  // namespace ratimo::ui

/*
 * Implements the toolbar's docking on an X server over one xcb connection. Each public call
 * returns early when the connection is null, and otherwise talks to the server through small
 * helpers that intern atoms, read 32-bit properties and ask for selection owners. Struts are
 * published as standard window-manager properties on the toolbar's window and read back from the
 * other managed clients. An auto-hide edge is marked by owning a selection named after it. Calls
 * that change server state flush before returning.
 */
#include "platform/x11/xcb_app_bar.h"

#include <cstdlib>
#include <memory>

namespace ratimo {
namespace {

// Frees an xcb reply with std::free when it leaves scope; a failed request leaves it holding null.
template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// The selection whose owner hides at an edge, one per edge and screen.
std::string EdgeSelection(std::int32_t edge) { return "_RATIMO_AUTOHIDE_BAR_EDGE" + std::to_string(edge); }

}  // namespace

// only_if_exists is 0, so the server creates the atom if it is new; a failed request yields
// XCB_ATOM_NONE.
xcb_atom_t XcbAppBar::Atom(const std::string& name) {
  Owned<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The root window of the connection's first screen.
xcb_window_t XcbAppBar::Root() { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }

// `count` is in 32-bit units, as xcb_get_property expects; a missing property, a failed request or
// a format other than 32 gives an empty vector.
std::vector<std::uint32_t> XcbAppBar::Values(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                             std::uint32_t count) {
  Owned<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, property, type, 0, count), nullptr), &std::free);
  if (!reply || reply->format != 32) return {};
  const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // The value length is in bytes, so 12 cardinals arrive as 48 bytes and give 12 entries.
  return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

xcb_window_t XcbAppBar::EdgeOwner(xcb_atom_t selection) {
  Owned<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr), &std::free);
  // XCB_WINDOW_NONE both when no window owns the selection and when the request failed.
  return owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
}

void XcbAppBar::SetDockType(Window window) {
  if (!c_) return;
  const xcb_atom_t dock = Atom("_NET_WM_WINDOW_TYPE_DOCK");
  // Replaces the window-type list with the single dock atom: format 32, one item.
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
  xcb_flush(c_);
}

void XcbAppBar::SetStrut(Window window, const std::array<std::uint32_t, 12>& strut) {
  if (!c_) return;
  // Reserving nothing leaves the window as one that never reserved: without the properties.
  if (strut == std::array<std::uint32_t, 12>{}) {
    xcb_delete_property(c_, window, Atom("_NET_WM_STRUT_PARTIAL"));
    xcb_delete_property(c_, window, Atom("_NET_WM_STRUT"));
    xcb_flush(c_);
    return;
  }
  // The partial strut gets all 12 values, the plain one only the first 4, the left, right, top and
  // bottom widths both properties begin with.
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12,
                      strut.data());
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut.data());
  xcb_flush(c_);
}

Struts XcbAppBar::OtherStruts(Window window) {
  Struts widest;
  if (!c_) return widest;
  const xcb_atom_t partial = Atom("_NET_WM_STRUT_PARTIAL"), plain = Atom("_NET_WM_STRUT");
  // Up to 4096 managed clients are read from the root's client list; the toolbar's own window is
  // skipped so its reservation is not counted against itself.
  for (std::uint32_t client : Values(Root(), Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096)) {
    if (client == window) continue;
    auto strut = Values(client, partial, XCB_ATOM_CARDINAL, 12);
    // A client with only the four-value property falls back to it; fewer than 4 values from both
    // means it reserves nothing and is skipped.
    if (strut.size() < 4) strut = Values(client, plain, XCB_ATOM_CARDINAL, 4);
    if (strut.size() < 4) continue;
    widest = Wider(widest, strut);
  }
  return widest;
}

bool XcbAppBar::ClaimAutoHideEdge(Window window, std::int32_t edge) {
  if (!c_) return true;
  // For edge 2 the selection is _RATIMO_AUTOHIDE_BAR_EDGE2.
  const xcb_atom_t selection = Atom(EdgeSelection(edge));
  const xcb_window_t owner = EdgeOwner(selection);
  // Refused only when another window owns the edge; owning it already succeeds and sets ownership
  // again.
  if (owner != XCB_WINDOW_NONE && owner != window) return false;
  xcb_set_selection_owner(c_, window, selection, XCB_CURRENT_TIME);
  xcb_flush(c_);
  return true;
}

void XcbAppBar::ReleaseAutoHideEdge(Window window, std::int32_t edge) {
  if (!c_) return;
  const xcb_atom_t selection = Atom(EdgeSelection(edge));
  // Ownership is dropped only when this window holds it, so another window's claim is left alone.
  if (EdgeOwner(selection) == window) xcb_set_selection_owner(c_, XCB_WINDOW_NONE, selection, XCB_CURRENT_TIME);
  xcb_flush(c_);
}

}  // namespace ratimo

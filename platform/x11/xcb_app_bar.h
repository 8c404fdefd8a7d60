// The toolbar docking on a real X server, through xcb.
#pragma once
#include <xcb/xcb.h>

#include <string>
#include <vector>

#include "platform/app_bar.h"

namespace ratimo {

class XcbAppBar final : public IAppBar {
 public:
  // Without a connection (no X server) every call does nothing and every claim succeeds.
  explicit XcbAppBar(xcb_connection_t* connection) : c_(connection) {}
  void SetDockType(Window window) override;
  void SetStrut(Window window, const std::array<std::uint32_t, 12>& strut) override;
  Struts OtherStruts(Window window) override;
  bool ClaimAutoHideEdge(Window window, std::int32_t edge) override;
  void ReleaseAutoHideEdge(Window window, std::int32_t edge) override;

 private:
  xcb_atom_t Atom(const std::string& name);
  xcb_window_t Root();
  xcb_window_t EdgeOwner(xcb_atom_t selection);
  std::vector<std::uint32_t> Values(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint32_t count);

  xcb_connection_t* c_;
};

}  // namespace ratimo

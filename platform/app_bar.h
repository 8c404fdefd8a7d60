// Application desktop toolbars as an X11 desktop has them (EWMH): a dock window reserves a strip
// along a screen edge with _NET_WM_STRUT_PARTIAL, the strips of other windows are read from
// theirs, and an edge is claimed for one auto-hidden bar by owning an X selection.
#pragma once
#include <array>
#include <cstdint>

namespace ratimo {

// Strips reserved along the left, right, top and bottom edges, in pixels.
struct Struts {
  std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const Struts&) const = default;
};

// The wider strip of the two along each edge; `strut` holds at least left, right, top, bottom.
template <class Values>
Struts Wider(const Struts& a, const Values& strut) {
  return {a.left > strut[0] ? a.left : strut[0], a.right > strut[1] ? a.right : strut[1],
          a.top > strut[2] ? a.top : strut[2], a.bottom > strut[3] ? a.bottom : strut[3]};
}

class IAppBar {
 public:
  using Window = std::uint32_t;
  virtual ~IAppBar() = default;
  // Before the window is mapped: a dock, which window managers keep above normal windows and
  // without a frame.
  virtual void SetDockType(Window window) = 0;
  // The twelve values of _NET_WM_STRUT_PARTIAL; all zero reserves nothing.
  virtual void SetStrut(Window window, const std::array<std::uint32_t, 12>& strut) = 0;
  // The widest strips that the other windows reserve.
  virtual Struts OtherStruts(Window window) = 0;
  // Claims `edge` (0 left .. 3 bottom) for the window's auto-hidden bar; false when another
  // window holds it.
  virtual bool ClaimAutoHideEdge(Window window, std::int32_t edge) = 0;
  virtual void ReleaseAutoHideEdge(Window window, std::int32_t edge) = 0;
};

}  // namespace ratimo

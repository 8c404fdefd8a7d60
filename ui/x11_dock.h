// What a docked bar needs of the X server beyond Qt: the strip it reserves
// (_NET_WM_STRUT_PARTIAL), the screen area other docks leave, and the claim of an edge for an
// auto-hidden bar, one per edge (an X selection, owned while the bar hides there).
#pragma once
#include <QWidget>
#include <array>
#include <cstdint>

#include "ui/core/bar_geometry.h"

namespace ratimo::ui {

// Marks the (not yet mapped) window as a dock, which window managers keep above normal
// windows and without a frame.
void SetDockType(QWidget& window);
void SetStrut(QWidget& window, const std::array<std::uint32_t, 12>& strut);
// The screen without the strips that other windows reserve.
Rect AreaOfOtherDocks(QWidget& window, const Rect& screen);

// Claims `edge` for this auto-hidden bar; false when another window holds it.
bool ClaimAutoHideEdge(QWidget& window, std::int32_t edge);
void ReleaseAutoHideEdge(QWidget& window, std::int32_t edge);

}  // namespace ratimo::ui

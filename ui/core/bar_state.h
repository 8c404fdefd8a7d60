// The toolbar's stored state: 48 bytes, little-endian, the value "BarState" of the
// user's settings.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "ui/core/bar_geometry.h"

namespace ratimo::ui {

inline constexpr std::size_t kBarStateSize = 48;

struct BarState {
  std::int32_t edge = kEdgeRight;
  bool autoHide = false;
  bool alwaysOnTop = true;
  std::array<std::int32_t, 4> thickness{};  // docked left, top, right, bottom
  Rect floating;

  bool operator==(const BarState&) const = default;
};

std::vector<std::uint8_t> EncodeBarState(const BarState& state);
// The default (right edge, on top, no auto-hide) for a missing record or one that is not 48
// bytes; an edge outside `allowed` (AllowedEdges bits) falls back to the default edge.
// Thickness and floating size are always the bar's natural ones; only the edge, the two
// switches and the floating position are taken from the record.
BarState DecodeBarState(const std::optional<std::vector<std::uint8_t>>& stored, std::uint32_t allowed,
                        const NaturalBar& natural);

}  // namespace ratimo::ui

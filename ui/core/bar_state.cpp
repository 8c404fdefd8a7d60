/*
 * Encodes and decodes the toolbar's 48-byte state record as twelve little-endian 32-bit fields:
 * size, edge, the two switches, four thicknesses and the floating rectangle. Decoding starts from
 * defaults and accepts a record only when its length matches. From the record it takes the edge,
 * the switches and the floating position; all sizes come from the natural bar.
 */
#include "ui/core/bar_state.h"

#include <algorithm>

namespace ratimo::ui {
namespace {

void Put(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
  // Writes the least significant byte first. The value passes through uint32, so a negative number
  // keeps its two's-complement bytes, e.g. -1 becomes FF FF FF FF.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

std::int32_t Get(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // The cast back to int32 restores negative values.
  for (int i = 0; i < 4; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::vector<std::uint8_t> EncodeBarState(const BarState& s) {
  std::vector<std::uint8_t> bytes(kBarStateSize, 0);
  // The first field holds the record size (48); decoding checks only the vector length, never this
  // field.
  Put(bytes, 0, kBarStateSize);
  Put(bytes, 4, s.edge);
  Put(bytes, 8, s.autoHide ? 1 : 0);
  Put(bytes, 12, s.alwaysOnTop ? 1 : 0);
  for (int i = 0; i < 4; ++i) Put(bytes, 16 + 4 * i, s.thickness[i]);
  Put(bytes, 32, s.floating.left);
  Put(bytes, 36, s.floating.top);
  Put(bytes, 40, s.floating.right);
  Put(bytes, 44, s.floating.bottom);
  return bytes;
}

BarState DecodeBarState(const std::optional<std::vector<std::uint8_t>>& stored, std::uint32_t allowed,
                        const NaturalBar& natural) {
  BarState s;
  const Size floating = natural.floating;
  // Without a usable record, the floating rectangle sits at the origin with the natural floating
  // size.
  s.floating = {0, 0, floating.width, floating.height};
  if (stored && stored->size() == kBarStateSize) {
    if (EdgeAllowed(Get(*stored, 4), allowed)) s.edge = Get(*stored, 4);
    s.autoHide = Get(*stored, 8) != 0;
    s.alwaysOnTop = Get(*stored, 12) != 0;
    // Screen coordinates fit in 16 bits; a damaged record must not overflow the rectangle.
    const std::int32_t left = std::clamp(Get(*stored, 32), -32768, 32767);
    const std::int32_t top = std::clamp(Get(*stored, 36), -32768, 32767);
    // Right and bottom follow from the clamped corner plus the natural size, e.g. left 100 with
    // width 200 gives right 300. The stored right and bottom are ignored.
    s.floating = {left, top, left + floating.width, top + floating.height};
  }
  const Size docked = natural.docked;
  // Thickness is rebuilt even for a valid record: width for the left and right edges, height for
  // top and bottom.
  s.thickness = {docked.width, docked.height, docked.width, docked.height};
  return s;
}

}  // namespace ratimo::ui

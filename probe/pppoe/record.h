// Filling the caller's PadxRecord from a received discovery frame.
#pragma once
#include <span>

#include "lineprobe3.h"
#include "probe/wire/pppoe.h"

namespace ratimo::probe {

// Stores the frame's tags in their slots (AC-Name also takes the frame's source as AC address).
// A value longer than its slot allows is stored with length 0.
void StoreTags(PadxRecord& record, const wire::PppoeFrame& frame, std::span<const wire::PppoeTag> tags);

bool HasErrorTag(std::span<const wire::PppoeTag> tags);

inline std::span<const std::uint8_t> TagValue(const PadxTag& tag) {
  return {tag.value, tag.length};
}

}  // namespace ratimo::probe

/*
 * Copies recognised discovery tags into a PadxRecord's fixed slots through Store, and detects the
 * error tags that stop Dispatch from taking a PADS session id.
 */
#include "probe/pppoe/record.h"

#include <algorithm>

namespace ratimo::probe {

namespace {

namespace tag = wire::pppoe;

// Service-Name, AC-Name and Host-Uniq are kept as short texts; the other slots take 256 bytes.
constexpr std::size_t kShortTextLimit = 255;

void Store(PadxTag& slot, const wire::PppoeTag& received, std::size_t limit) {
  slot.type = received.type;
  // An oversized value still sets the slot's type, but keeps its old bytes with length 0.
  if (received.value.size() > limit) {
    slot.length = 0;
    return;
  }
  slot.length = static_cast<std::uint16_t>(received.value.size());
  std::copy(received.value.begin(), received.value.end(), slot.value);
}

}  // namespace

bool HasErrorTag(std::span<const wire::PppoeTag> tags) {
  return std::any_of(tags.begin(), tags.end(), [](const wire::PppoeTag& t) {
    return t.type == tag::kServiceNameError || t.type == tag::kAcSystemError || t.type == tag::kGenericError;
  });
}

void StoreTags(PadxRecord& record, const wire::PppoeFrame& frame, std::span<const wire::PppoeTag> tags) {
  for (const auto& t : tags) {
    switch (t.type) {
      case tag::kServiceName: {
        auto* end = record.serviceNames + PADX_SERVICE_NAME_SLOTS;
        // A slot whose type is not Service-Name is free, so names fill the slots in order. Once
        // all PADX_SERVICE_NAME_SLOTS are used, further names are dropped.
        auto* free = std::find_if(record.serviceNames, end, [](const PadxTag& s) { return s.type != tag::kServiceName; });
        if (free != end) Store(*free, t, kShortTextLimit);
        break;
      }
      case tag::kAcName: {
        Store(record.acName, t, kShortTextLimit);
        const auto source = frame.Source();
        std::copy(source.begin(), source.end(), record.acAddress);
        break;
      }
      case tag::kHostUniq:
        Store(record.hostUniq, t, kShortTextLimit);
        break;
      case tag::kAcCookie:
        Store(record.acCookie, t, sizeof record.acCookie.value);
        break;
      case tag::kRelaySessionId:
        Store(record.relaySessionId, t, sizeof record.relaySessionId.value);
        break;
      case tag::kServiceNameError:
      case tag::kAcSystemError:
      // The three error kinds share one slot, so the last error tag in the frame wins.
      case tag::kGenericError:
        Store(record.error, t, sizeof record.error.value);
        break;
      // Tags of any other type are not kept.
      default:
        break;
    }
  }
}

}  // namespace ratimo::probe

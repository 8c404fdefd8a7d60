// libFuzzer: any received frame through the PPPoE view, the tag walk and the record's slots.
// Run with -use_value_profile=1: the ethertype and length checks are hard to guess otherwise.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "probe/pppoe/record.h"
#include "probe/wire/pppoe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ratimo::probe;
  const auto frame = wire::PppoeFrame::Check({data, size});
  if (!frame) return 0;
  const auto tags = wire::ParseTags(frame->Payload());
  if (!tags) return 0;
  PadxRecord record;
  std::memset(&record, 0, sizeof record);
  StoreTags(record, *frame, *tags);
  StoreTags(record, *frame, *tags);  // a second frame fills the next Service-Name slots
  return HasErrorTag(*tags) ? 1 : 0;
}

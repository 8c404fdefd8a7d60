// libFuzzer: any received frame through the PPPoE view, the tag walk and the record's slots.
// Run with -use_value_profile=1: the ethertype and length checks are hard to guess otherwise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
  // The discovery's error test and the record agree: an error tag is found exactly when one
  // was stored.
  if (HasErrorTag(*tags) != (record.error.type != 0)) std::abort();
  return 0;
}

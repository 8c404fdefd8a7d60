// Fuzz target for the data file reader: any bytes either decode or are rejected with a
// cause, and whatever decodes survives a save and a second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/volumelog/record_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ratimo;
  auto decoded = DecodeRecords(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!std::holds_alternative<RecordList>(decoded)) return 0;
  const RecordList& records = std::get<RecordList>(decoded);
  auto again = DecodeRecords(EncodeRecords(records));
  if (!std::holds_alternative<RecordList>(again)) std::abort();
  const RecordList& back = std::get<RecordList>(again);
  if (back.size() != records.size()) std::abort();
  for (std::size_t i = 0; i < back.size(); ++i) {
    if (back[i].start != records[i].start || back[i].duration != records[i].duration ||
        back[i].rxBytes != records[i].rxBytes || back[i].txBytes != records[i].txBytes ||
        back[i].name != records[i].name)
      std::abort();
  }
  return 0;
}

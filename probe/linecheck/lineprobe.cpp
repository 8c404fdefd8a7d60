// The exported C functions of liblineprobe.so, the older probe library the service's DSL line
// check loads.
#include <cstdint>

#include "probe/linecheck/line_check.h"

using ratimo::probe::LineCheck;

extern "C" {

// `reserved` and `reservedSize` are 0.
__attribute__((visibility("default"))) int DSLCheckInit(const char* adapter, const void* /*reserved*/,
                                                        std::uint32_t /*reservedSize*/) {
  return LineCheck::Instance().Init(adapter);
}

__attribute__((visibility("default"))) int DSLCheckTest(char* result, std::uint32_t size) {
  return LineCheck::Instance().Test(result, size);
}

__attribute__((visibility("default"))) int DSLCheckDeInit(void) { return LineCheck::Instance().DeInit(); }

}  // extern "C"

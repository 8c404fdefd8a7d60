// The quick DSL line check: asks the older access probe library, adapter by adapter, whether
// a DSL access answers.
#pragma once
#include "common/hresult.h"

namespace ratimo {

// The stand-in for "LineProbe.dll".
inline constexpr const char* kLineProbeLibrary = "liblineprobe.so";

// S_OK when a DSL access answered on an adapter, S_FALSE when none did or no adapter is a
// candidate, 0x80070002 when the probe library or one of its entry points is missing.
HRESULT CheckDsl(const char* library = kLineProbeLibrary);

}  // namespace ratimo

// The quick DSL line check: asks the older access probe library, adapter by adapter, whether
// a DSL access answers.
#pragma once
#include "common/hresult.h"
#include "platform/netlink/link_description.h"
#include "platform/netlink/link_dump.h"

namespace ratimo {

// The stand-in for "LineProbe.dll".
inline constexpr const char* kLineProbeLibrary = "liblineprobe.so";

// S_OK when a DSL access answered on an adapter, S_FALSE when none did or no adapter is a
// candidate, 0x80070002 when the probe library or one of its entry points is missing.
// A `library` without a '/' is looked for in this program's folder first, then by name.
HRESULT CheckDsl(const char* library, netlink::ILinkDump& links, const netlink::LinkDescriber& describer);
// On the links of the caller's network namespace.
HRESULT CheckDsl(const char* library = kLineProbeLibrary);

}  // namespace ratimo

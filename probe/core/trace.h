// The probe's diagnostic trace: a level and a printf-style text. Discarded unless the
// environment variable LINEPROBE_TRACE names a level (1 information, 2 warnings, 3 errors),
// then written to stderr.
#pragma once

namespace ratimo::probe {

enum class TraceLevel { kInfo = 1, kWarning = 2, kError = 3 };

[[gnu::format(printf, 2, 3)]] void Trace(TraceLevel level, const char* format, ...);

}  // namespace ratimo::probe

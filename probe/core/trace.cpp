/*
 * Prints a trace line to stderr when its level reaches a threshold read once from LINEPROBE_TRACE.
 */
#include "probe/core/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace ratimo::probe {

namespace {
int ThresholdFromEnvironment() {
  const char* value = std::getenv("LINEPROBE_TRACE");
  if (!value) return 4;
  const int level = std::atoi(value);
  // Anything but 1 to 3 gives 4, above every level, so nothing prints.
  return level >= 1 && level <= 3 ? level : 4;
}
}  // namespace

void Trace(TraceLevel level, const char* format, ...) {
  static const int threshold = ThresholdFromEnvironment();
  if (static_cast<int>(level) < threshold) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

}  // namespace ratimo::probe

/*
 * Formats a failed service call's HRESULT as a diagnostic line and tells from its low word whether
 * the connection dropped.
 */
#include "ui/core/service_errors.h"

#include <cstdio>

#include "ui/core/error_text.h"

namespace ratimo::ui {

std::string DiagnosticLine(std::string_view where, HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%X", static_cast<unsigned>(hr));
  return std::string(where) + ": " + code + ", " + SystemMessage(hr);
}

bool ConnectionLost(HRESULT hr) {
  // Only the low 16 bits count: 0x800706BA masks to 0x06BA, which is 1722.
  const auto code = static_cast<std::uint32_t>(hr) & 0xFFFFu;
  return code == 1722 || code == 1726;
}

}  // namespace ratimo::ui

// How the user interface treats a failed service call: a diagnostic line, and whether the
// connection is gone.
#pragma once
#include <string>
#include <string_view>

#include "common/hresult.h"

namespace ratimo::ui {

// "<where>: 0x%X, <system text>".
std::string DiagnosticLine(std::string_view where, HRESULT hr);
// 1722 (server unavailable) and 1726 (call failed) in the low word: the connection is gone.
bool ConnectionLost(HRESULT hr);

}  // namespace ratimo::ui

// Error texts that carry an HRESULT: "Fehler 0x%X" and what the failure means.
#pragma once
#include <string>

#include "common/hresult.h"

namespace ratimo::ui {

// The system's text for a failure code, as far as this program knows it.
std::string SystemMessage(HRESULT hr);
// "<text>\n\nFehler 0x%X\n<system message>".
std::string WithError(const std::string& text, HRESULT hr);

}  // namespace ratimo::ui

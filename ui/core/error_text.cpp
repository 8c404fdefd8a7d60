/*
 * Builds German error texts from an HRESULT. A fixed switch maps the known codes to messages, and
 * WithError appends the hex code and that message to the caller's text.
 */
#include "ui/core/error_text.h"

#include <cstdio>

namespace ratimo::ui {

std::string SystemMessage(HRESULT hr) {
  switch (hr) {
    case RPC_S_SERVER_UNAVAILABLE: return "Der RPC-Server ist nicht verfügbar.";
    case RPC_S_CALL_FAILED: return "Der Remoteprozeduraufruf ist fehlgeschlagen.";
    case HRESULT_FILE_NOT_FOUND: return "Das System kann die angegebene Datei nicht finden.";
    case E_ACCESSDENIED: return "Zugriff verweigert. Diese Änderung erfordert die Berechtigung eines Administrators.";
    case REGDB_E_CLASSNOTREG: return "Klasse nicht registriert.";
    case E_OUTOFMEMORY: return "Nicht genügend Speicher verfügbar.";
    case E_FAIL: return "Unbekannter Fehler.";
    // An unknown code yields an empty string, so WithError's text then ends with the code line and
    // a bare newline.
    default: return {};
  }
}

std::string WithError(const std::string& text, HRESULT hr) {
  char code[32];
  // The code prints in uppercase hex without padding, e.g. E_ACCESSDENIED becomes "Fehler
  // 0x80070005".
  std::snprintf(code, sizeof code, "Fehler 0x%X", static_cast<unsigned>(hr));
  return text + "\n\n" + code + "\n" + SystemMessage(hr);
}

}  // namespace ratimo::ui

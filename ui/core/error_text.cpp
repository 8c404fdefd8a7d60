#include "ui/core/error_text.h"

#include <cstdio>

namespace ratimo::ui {

std::string SystemMessage(HRESULT hr) {
  switch (static_cast<std::uint32_t>(hr)) {
    case 0x800706BAu: return "Der RPC-Server ist nicht verfügbar.";
    case 0x800706BEu: return "Der Remoteprozeduraufruf ist fehlgeschlagen.";
    case 0x80070002u: return "Das System kann die angegebene Datei nicht finden.";
    case 0x80070005u: return "Zugriff verweigert. Diese Änderung erfordert die Berechtigung eines Administrators.";
    case 0x80040154u: return "Klasse nicht registriert.";
    case 0x8007000Eu: return "Nicht genügend Speicher verfügbar.";
    case 0x80004005u: return "Unbekannter Fehler.";
    default: return {};
  }
}

std::string WithError(const std::string& text, HRESULT hr) {
  char code[32];
  std::snprintf(code, sizeof code, "Fehler 0x%X", static_cast<unsigned>(hr));
  return text + "\n\n" + code + "\n" + SystemMessage(hr);
}

}  // namespace ratimo::ui

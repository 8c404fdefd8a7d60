/*
 * Maps a dial error to a German text: the dial service's own codes from dial_error, a few errno
 * values, and a fallback for every other code showing it in hex and decimal.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "check/core/dialer.h"

namespace ratimo::check {

std::string DialErrorText(int error) {
  switch (error) {
    case dial_error::kPortAlreadyOpen: return "Der Anschluss ist bereits geöffnet.";
    case dial_error::kDisconnected: return "Die Verbindung wurde geschlossen.";
    case dial_error::kRemoteDisconnected: return "Die Verbindung wurde von der Gegenstelle getrennt.";
    case dial_error::kHardwareFailure: return "Die Verbindung wurde wegen eines Hardwarefehlers getrennt.";
    case dial_error::kUserDisconnected: return "Die Verbindung wurde vom Benutzer getrennt.";
    case dial_error::kPortNotAvailable:
      return "Das DFÜ-Gerät ist bereits in Gebrauch oder nicht für ausgehende Verbindungen eingerichtet.";
    case dial_error::kNoAnswer: return "Die Gegenstelle antwortet nicht.";
    case dial_error::kAuthenticationFailure: return "Benutzername oder Kennwort wurden von der Gegenstelle abgelehnt.";
    case dial_error::kDeviceFailure: return "Am DFÜ-Gerät oder an seinem Anschluss ist ein Fehler aufgetreten.";
    case dial_error::kLinkControlTerminated: return "Das PPP-Verbindungssteuerungsprotokoll wurde beendet.";
    case EACCES:
    case EPERM: return "Zugriff verweigert.";
    case ENOENT: return "Das System kann die angegebene Datei nicht finden.";
    case ENOSPC: return "Auf dem Datenträger ist nicht genügend Speicherplatz vorhanden.";
  }
  char text[64];
  // For 1234 the fallback reads "Unbekannter Fehler (0x4D2, 1234)"; a negative code shows its
  // unsigned hex form, so -1 gives 0xFFFFFFFF next to -1.
  std::snprintf(text, sizeof text, "Unbekannter Fehler (0x%X, %d)", static_cast<unsigned>(error), error);
  return text;
}

}  // namespace ratimo::check

// orvelcheck's arguments: the Linux-style options, and the wizard's own switches ("/s", "-p3",
// ...) wherever they stand.
#pragma once
#include <string>

#include "check/core/batch_run.h"

namespace ratimo::check {

inline constexpr const char* kUsage =
    "Aufruf: orvelcheck [--batch [--adapter SCHNITTSTELLE] [--answers DATEI] [--json]\n"
    "                   [--provider NAME [--user NAME --password KENNWORT]]]\n"
    "                   [/s] [/p<Ziffer>] [/m<Hex>] [/u[<Ziffer>]]\n"
    "  --batch    ohne Bildschirm: Fragen mit ihrer Vorgabe, Protokollzeilen auf die Ausgabe,\n"
    "             zuletzt der Fehlerwert; Rückgabe 0 nur, wenn der Test bestanden ist\n"
    "  --adapter  nur diese Netzwerkschnittstelle testen\n"
    "  --answers  Antworten auf den Fragenkatalog: eine Zeile je Frage (Nummer oder Text der\n"
    "             Antwort, bei Frage 2 das Datum TT.MM.JJJJ; leer = offen)\n"
    "  --json     am Ende ein JSON-Objekt statt der Zeilen\n"
    "  --provider der Internet Provider für Schritt 4 (sonst der vorgewählte der Liste)\n"
    "  --user, --password  eigene Zugangsdaten statt der Testkennung des Providers\n";

struct ProgramArguments {
  bool batch = false;
  bool help = false;
  BatchOptions options;
  std::string error;  // a German sentence when the arguments cannot be used
};

ProgramArguments ParseProgramArguments(int argc, char** argv);

}  // namespace ratimo::check

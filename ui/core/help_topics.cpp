/*
 * Holds the program's help as a fixed table of seven topics and finds one by id. Each entry pairs
 * an id with a German title and a text whose paragraphs are separated by "\n\n". HelpTopics hands
 * out the whole table in its list order, and FindHelpTopic looks up one entry. The ids come from
 * kHelpOverview (0), kHelpDisplays (16) and SheetHelpTopic(page), which gives 10, 20, 30, 40 and
 * 50 for the five option pages. So an options page, the "&Hinweis" button and the tray menu each
 * reach their text through the same lookup. The table is constexpr and lives for the whole
 * program.
 */
#include "ui/core/help_topics.h"

#include <algorithm>
#include <array>

namespace ratimo::ui {
namespace {

// The entries are listed in the order the help shows them, which is not sorted by id. The displays
// topic (16) sits between page 0 (10) and page 1 (20), so anything that walks the table in order
// meets it there. FindHelpTopic does not depend on this order, because it searches every entry. A
// new page needs an entry whose id matches SheetHelpTopic of its index, or its F1 falls back to
// the overview. The count of 7 must match the number of initialisers, or the remaining entries are
// value-initialised with id 0 and empty texts.
constexpr std::array<HelpTopic, 7> kTopics{{
    {kHelpOverview, "Übersicht",
     "Orvel Ratimo zeigt laufend die Download- und Upload-Rate Ihres Orvel Anschlusses: als Symbolleiste am "
     "Bildschirmrand oder als Kompaktfenster und im Tooltip des Symbols im Infobereich. Es zeichnet das übertragene "
     "Datenvolumen jeder Verbindung auf und prüft auf Wunsch, ob Ihr Orvel Zugang antwortet.\n\n"
     "Das Symbol im Infobereich öffnet mit einem Doppelklick die Einstellungen, mit der rechten Maustaste sein Menü: "
     "„Einstellungen“, „Installations- und Funktionstest“, „Anzeige“ (blendet die Durchsatzanzeige ein oder aus), "
     "„Volumenzähler anzeigen“ (das aufgezeichnete Datenvolumen im Browser), „Info...“ und „Beenden“.\n\n"
     "In den Einstellungen öffnen die Taste F1 und die Schaltfläche „Hilfe“ die Hilfe zur gerade gezeigten Seite."},
    {SheetHelpTopic(0), "Allgemein",
     "Diese Anwendung mit Windows starten: Orvel Ratimo startet bei jeder Anmeldung an der Arbeitsoberfläche. "
     "Schalten Sie den Start aus, bietet Orvel Ratimo eine Verknüpfung auf dem Desktop an, mit der Sie es von Hand "
     "starten.\n\n"
     "Datenübertragungsvolumen aufzeichnen: Für jede Verbindung werden Beginn, Dauer sowie die empfangenen und "
     "gesendeten Daten gespeichert, für die letzten 12 Monate. „Anzeigen“ öffnet die Aufzeichnung im Browser, "
     "„Löschen“ löscht sie nach einer Rückfrage. Die Aufzeichnung ist nicht Grundlage der Rechnung; zwischen ihr und "
     "der Abrechnung kann es Abweichungen geben.\n\n"
     "Monitoring des Verbindungsaufbaus: Orvel Ratimo meldet gescheiterte Einwahlversuche und bietet dann den "
     "Installations- und Funktionstest an. Das Kästchen erscheint nur, solange das Monitoring aus ist.\n\n"
     "Anzeige: blendet die Durchsatzanzeige ein, immer oder nur während einer Verbindung, als Symbolleiste oder als "
     "Kompaktfenster. In einer Mehrplatzumgebung mit Router gibt es keine Verbindung dieses PCs: die Anzeige ist "
     "dann immer zu sehen. „Hinweis“ erklärt Symbolleiste und Kompaktfenster."},
    {kHelpDisplays, "Symbolleiste und Kompaktfenster",
     "Die Symbolleiste legt sich an einen Bildschirmrand und hält diesen Streifen frei, so dass maximierte Fenster "
     "sie nicht verdecken. Ziehen Sie sie mit der Maus an einen anderen Rand oder auf den Bildschirm, wo sie frei "
     "liegt; an ihrem inneren Rand ziehen Sie sie breiter oder höher. Ihr Menü (rechte Maustaste) bietet „Immer im "
     "Vordergrund“ und „Automatisch im Hintergrund“: Dann gleitet sie bis auf einen schmalen Streifen aus dem Bild "
     "und kommt zurück, sobald der Mauszeiger den Rand berührt.\n\n"
     "Das Kompaktfenster ist ein kleines Fenster, das Sie an jede Stelle schieben können. Sein Menü bietet „Immer im "
     "Vordergrund“ und „Verlaufsgrafik anzeigen“ (die Raten der letzten fünf Minuten).\n\n"
     "Beide tragen zwei Schaltflächen: „Verbindungstest durchführen“ (siehe „Verbindungstest“) und den Wechsel "
     "zwischen Symbolleiste und Kompaktfenster."},
    {SheetHelpTopic(1), "Zugangsumgebung",
     "Internet-Zugang: Ihr Orvel Produkt. Bei „Orvel Business“ kreuzen Sie „symmetrisch“ an, wenn Download und "
     "Upload gleich schnell sind. „Orvel via Satellit“ wird nur angeboten, wenn ein DVB-Adapter vorhanden ist; "
     "gemessen wird dann der gewählte DVB-Adapter. Die Skala der Anzeige richtet sich nach dem Produkt.\n\n"
     "Einzelplatzumgebung: Dieser PC wählt sich selbst über das DFÜ-Netzwerk (PPPoE) ein; gemessen wird die "
     "DFÜ-Verbindung.\n\n"
     "Mehrplatzumgebung ohne externen Router: Dieser PC wählt sich ebenfalls selbst ein, etwa als Softwarerouter "
     "für weitere PCs oder über Hub/Switch; gemessen wird die DFÜ-Verbindung.\n\n"
     "Mehrplatzumgebung mit externem Router: Ein Hardwarerouter, ein anderer PC als Softwarerouter oder eine "
     "Telefonanlage mit Orvel Funktionalität stellt die Verbindung her. Gemessen wird der Datenverkehr des gewählten "
     "Netzwerkadapters mit anderen Netzen; ein Verbindungstest ist dann nicht möglich."},
    {SheetHelpTopic(2), "Optimierung",
     "Windows Standard: die Vorgaben des Systems für TCP/IP.\n\n"
     "Optimierung für Orvel: TCP Window Scaling und ein Empfangsfenster, das groß genug ist, damit Ihr Orvel "
     "Anschluss ausgelastet wird.\n\n"
     "Die Einstellung gilt für den ganzen Rechner und wird erst nach dem nächsten Neustart wirksam; nach „OK“ bietet "
     "Orvel Ratimo den Neustart an, wo das System ihn erlaubt. Zum Ändern kann eine Legitimierung erforderlich sein."},
    {SheetHelpTopic(3), "Verbindungstest",
     "Der Orvel Verbindungstest (Schaltfläche „Verbindungstest durchführen“ in der Symbolleiste und im "
     "Kompaktfenster) prüft, ob über eine Netzwerkkarte dieses PCs ein Orvel Zugang antwortet. Er ist nur ohne "
     "aktive DFÜ-Verbindung möglich und nicht über einen Router. Die Schaltfläche zeigt das Ergebnis fünf Sekunden "
     "lang: grün für erfolgreich, rot für gescheitert. Nach einem gescheiterten Test wird der ausführliche "
     "Installations- und Funktionstest angeboten.\n\n"
     "„Test starten“ startet den Orvel Installations- und Funktionstest. Er prüft Schritt für Schritt Netzwerkkarte, "
     "Treiber, Protokollbindungen und DFÜ-Geräte, meldet sich mit einem Testzugang an, grenzt die Fehlerursache ein "
     "und schreibt ein Testprotokoll."},
    {SheetHelpTopic(4), "Info",
     "Programmname und Version von Orvel Ratimo und der Verweis auf die Produktseite.\n\n"
     "Automatisch auf Updates prüfen: Eine Minute nach dem Start fragt Orvel Ratimo beim Server des Betreibers nach "
     "einer neueren Version, höchstens einmal je Prüfabstand (30 Tage, sofern nicht anders eingerichtet) und nur bei "
     "bestehender DFÜ-Verbindung oder in einer Mehrplatzumgebung mit Router. Eine neuere Version spielt der "
     "Installations- und Funktionstest ein.\n\n"
     "„Auf Update prüfen“ fragt sofort und meldet das Ergebnis.\n\n"
     "Anschlusskonfiguration: die Raten Ihres Anschlusses (Downstream, Upstream) und ob FastPath aktiviert ist, wie "
     "der Installations- und Funktionstest sie ermittelt hat; nur zu sehen, wenn sie bekannt sind."},
}};

}  // namespace

// The span views the static array directly, so it stays valid for the program's whole run and
// copies no topics.
std::span<const HelpTopic> HelpTopics() { return kTopics; }

// Searches the entries one by one in table order and returns the first whose id matches. An
// unknown id, such as 60 from a sixth page that has no entry, gives kTopics.front(). That is the
// overview, because it is the first entry.
const HelpTopic& FindHelpTopic(int id) {
  const auto found = std::find_if(kTopics.begin(), kTopics.end(), [id](const HelpTopic& t) { return t.id == id; });
  // The fallback needs the overview to stay first in the table. The result is always a reference
  // into the static array and is never empty or null.
  return found == kTopics.end() ? kTopics.front() : *found;
}

}  // namespace ratimo::ui

/*
 * Holds the fixed HTML of the three log pages as string views. They are a frameset page, a shared
 * head, and header and closing parts for the monthly and the single-connection table, with the
 * generated rows going between each pair.
 */
#include "engine/volumelog/page_templates.h"

namespace ratimo::page_templates {

// Builds one grey, centred, bold column heading by literal concatenation, so `title` must be a
// string literal.
#define RATIMO_COLUMN_HEAD(title)                                                     \
  "<TD align=\"center\" bgcolor=\"#C0C0C0\"><font face=\"Verdana\" size=\"2\"><strong>" title \
  "</strong></font></TD>\r\n"

// The upper frame, 35 % of the height, shows the monthly page and the rest shows the
// single-connection page. Without frames, a list links the same two files.
const std::string_view kFramePage =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//DE\" "
    "\"http://www.w3.org/TR/html4/frameset.dtd\">\r\n"
    "<HTML>\r\n"
    "\t<HEAD>\r\n"
    "\t\t<TITLE>Orvel Ratimo</TITLE>\r\n"
    "\t</HEAD>\r\n"
    "\t<FRAMESET>\r\n"
    "\t\t<FRAMESET rows=\"35%,*\">\r\n"
    "\t\t\t<FRAME src=\"RatmonM.htm\">\r\n"
    "\t\t\t<FRAME src=\"RatmonD.htm\">\r\n"
    "\t\t</FRAMESET>\r\n"
    "\t\t<NOFRAMES>\r\n"
    "\t\t\t<P>Orvel Ratimo Verbindungsdaten:\r\n"
    "\t\t\t\t<UL>\r\n"
    "\t\t\t\t\t<LI>\r\n"
    "\t\t\t\t\t\t<A href=\"RatmonM.htm\">Monatsdaten</A>\r\n"
    "\t\t\t\t\t<LI>\r\n"
    "\t\t\t\t\t\t<A href=\"RatmonD.htm\">Einzelverbindungsdaten</A>\r\n"
    "\t\t\t\t</UL>\r\n"
    "\t\t</NOFRAMES>\r\n"
    "\t</FRAMESET>\r\n"
    "</HTML>\r\n";

// Shared by both table pages; the body sets the text and link colours.
const std::string_view kPageHead =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//DE\" "
    "\"http://www.w3.org/TR/1999/REC-html401-19991224/loose.dtd\"><HTML>\r\n"
    "<HEAD>\r\n"
    "<TITLE>Orvel Ratimo</TITLE>\r\n"
    "</HEAD>\r\n"
    "\r\n"
    "<BODY text=\"#000000\" link=\"#0000EE\" vlink=\"#551A8B\" alink=\"#FF0000\">\r\n";

// A note states that the logged volume is not the basis for billing and may differ from it, and
// that twelve months are kept. The six column heads from month to total follow.
const std::string_view kMonthHeader =
    "<TABLE CELLPADDING=\"2\" CELLSPACING=\"2\" BORDER=\"0\" WIDTH=\"95%\">\r\n"
    "<TR><TD><font face=\"Verdana\" size=\"2\" color=\"#3333FF\"><strong>Monatsdaten</strong>"
    "</font></TD>\r\n"
    "</TR>\r\n"
    "<TR>\r\n"
    "\t<TD valign=\"Top\"><font face=\"Verdana\" size=\"1\"><strong>Hinweis:</strong></font>"
    "</TD>\r\n"
    "\t<TD valign=\"Top\"><font face=\"Verdana\" size=\"1\">"
    "Das in der Log-Datei erfasste Datenvolumen ist nicht Grundlage für die Rechnungslegung. "
    "Daher können sich zwischen der Anzeige des erfassten Datenvolumens in der Log-Datei und "
    "der Abrechnung Abweichungen ergeben."
    "<br>Die Informationen über das erfasste Datenvolumen werden über einen Zeitraum von "
    "<strong>12 Monaten</strong> gespeichert."
    "</font></TD>\r\n"
    "</TR>\r\n"
    "</TABLE>\r\n"
    "\r\n"
    "<TABLE CELLPADDING=\"1\" CELLSPACING=\"2\" BORDER=\"1\" WIDTH=\"95%\">\r\n"
    "<TR>\r\n"
    RATIMO_COLUMN_HEAD("Monat")
    RATIMO_COLUMN_HEAD("Verbindung")
    RATIMO_COLUMN_HEAD("Dauer")
    RATIMO_COLUMN_HEAD("Empfangen")
    RATIMO_COLUMN_HEAD("Gesendet")
    RATIMO_COLUMN_HEAD("Gesamt (MByte)")
    "</TR>\r\n";

// Closes the month table and the document.
const std::string_view kMonthEnd =
    "</table>\r\n"
    "</BODY>\r\n"
    "</HTML>\r\n";

// Has seven column heads and ends with a LOG START comment. The rows follow it, closed by the LOG
// END comment in kDayEnd.
const std::string_view kDayHeader =
    "<TABLE CELLPADDING=\"2\" CELLSPACING=\"2\" BORDER=\"0\" WIDTH=\"100%\">\r\n"
    "<TR><TD><font face=\"Verdana\" size=\"2\" color=\"#3333FF\"><strong>Bislang aufgezeichnete "
    "Verbindungen:</strong></font></TD>\r\n"
    "</TR>\r\n"
    "</TABLE>\r\n"
    "\r\n"
    "<TABLE CELLPADDING=\"1\" CELLSPACING=\"2\" BORDER=\"1\" WIDTH=\"95%\">\r\n"
    "<TR>\r\n"
    RATIMO_COLUMN_HEAD("Verbindung")
    RATIMO_COLUMN_HEAD("Datum")
    RATIMO_COLUMN_HEAD("Uhrzeit")
    RATIMO_COLUMN_HEAD("Dauer")
    RATIMO_COLUMN_HEAD("Empfangen")
    RATIMO_COLUMN_HEAD("Gesendet")
    RATIMO_COLUMN_HEAD("Gesamt (MByte)")
    "</TR>\r\n"
    "<!-- LOG START -->\r\n";

const std::string_view kDayEnd =
    "<!-- LOG END -->\r\n"
    "</table>\r\n"
    "</BODY>\r\n"
    "</HTML>\r\n";

#undef RATIMO_COLUMN_HEAD

}  // namespace ratimo::page_templates

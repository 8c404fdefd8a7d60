/*
 * Implements the frame view for a terminal: tooltips, errors, test results and service events
 * become single flushed lines on out_, diagnostics go to stderr behind the "ratmon: " prefix, and
 * the display, options, wizard and page calls do nothing.
 */
#include "ui/console_view.h"

#include <malloc.h>

#include "common/network_mode.h"

namespace ratimo::ui {

void ConsoleView::Line(const std::string& text) {
  std::fprintf(out_, "%s\n", text.c_str());
  // Flushing makes each line appear at once when the output is piped or redirected.
  std::fflush(out_);
}

void ConsoleView::SetTooltip(const std::string& text) { Line(text); }

void ConsoleView::ShowError(const std::string& text) { Line(text); }

void ConsoleView::ShowTestResult(bool passed) {
  Line(passed ? "Verbindungstest: der DSL-Anschluss antwortet." : "Verbindungstest: keine Antwort vom DSL-Anschluss.");
}

void ConsoleView::Diagnostic(const std::string& line) { std::fprintf(stderr, "ratmon: %s\n", line.c_str()); }

// malloc_trim(0) asks glibc to hand freed heap memory back to the system.
void ConsoleView::TrimMemory() { malloc_trim(0); }

void ConsoleView::RasNotify(std::int32_t, std::int32_t count) {
  // The connected flag is ignored; a count of 0 reports no connection, any other count is shown in
  // parentheses.
  Line(count ? "Einwahlverbindung aktiv (" + std::to_string(count) + ")" : "Keine Einwahlverbindung");
}

void ConsoleView::RasError(std::int32_t source) {
  Line("Einwahl fehlgeschlagen (Leitung " + std::to_string(source) + ")");
}

void ConsoleView::ModeChanged(std::int32_t mode) {
  static const char* const kModes[] = {"aus", "DFÜ", "LAN", "Satellit"};
  Line(std::string("Zugangsart geändert: ") + kModes[MaskMode(mode)]);
}

void ConsoleView::Owner(bool present) { Line(present ? "Dienst erreichbar" : "Dienst beendet"); }

}  // namespace ratimo::ui

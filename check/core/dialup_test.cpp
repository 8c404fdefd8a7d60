/*
 * Step 6: dials each DSL-capable device in turn through IDialer with a temporary entry, logs the
 * states passed and judges each device. A device passes when the connection is reached, which is
 * hung up at once, or when the dial ends with an error after authentication had begun.
 * RunDialUpTest dials every device even after one has passed, stops early only on host.quit and
 * pauses between devices when a sleep is given. On failure it sets K6000 and chooses advice by the
 * last dial error.
 */
#include "check/core/dialup_test.h"

#include <cstdio>

namespace ratimo::check {
namespace {

using namespace std::chrono_literals;

bool Authenticating(int state) {
  // The states in which authentication is under way.
  return state == dial_state::kAuthenticate || state == dial_state::kAuthRetry ||
         state == dial_state::kStartAuthentication;
}

// One device: true when it passed.
bool DialDevice(const DialUpDevice& device, DialUpTestHost& host, int& lastError) {
  IStepReport& report = host.report;
  // Progress starts again at zero out of ten for each device.
  report.Progress(0, 10);
  report.Report({LogKind::Header, "", "Teste DFÜ-Verbindung mit Gerät '" + device.name + "' (Typ '" + device.type + "') !"},
                LogTarget::Catalogue);
  DialEntry entry;
  entry.device = device;
  const std::string failedLine = "Verbindungsaufbau über \"" + device.name + "\" nicht erfolgreich!";
  // When the entry cannot be made, nothing is dialed and there is no entry to delete.
  if (const int error = host.dialer.CreateEntry(entry)) {
    report.Report({LogKind::Error, "", "DFÜ-Verbindung konnte nicht erstellt werden!"}, LogTarget::General);
    char code[16];
    // The code is shown in hex, so 602 appears as "0x25A".
    std::snprintf(code, sizeof code, "%X", static_cast<unsigned>(error));
    report.Report({LogKind::Error, "", "Fehler 0x" + std::string(code) + " - " + DialErrorText(error)}, LogTarget::General);
    report.PageLine(LogKind::Error, failedLine);
    if (host.sleep) host.sleep(500ms);
    return false;
  }
  report.Report({LogKind::Info, "", "Wähle mit Gerät '" + device.name + "'  ..."}, LogTarget::General);
  bool authReached = false, connected = false;
  int lastState = dial_state::kOpenPort, steps = 0;
  const int error = host.dialer.Dial([&](int state) {
    lastState = state;
    // authReached is set by an authentication state and cleared when a later state falls back to 0
    // to 3; after 19 and then 2 the device has to authenticate again to count.
    if (Authenticating(state)) authReached = true;
    if (state <= dial_state::kDeviceConnected) authReached = false;
    report.Progress(++steps, 10);
    // kAuthenticate has an empty text in DialStateText, so it is not logged.
    if (state != dial_state::kAuthenticate)
      report.Report({LogKind::Info, "", DialStateText(state, device.name)}, LogTarget::General);
    if (state == dial_state::kConnected) {
      // The test is over once the line carries a connection; it must not stay up.
      connected = true;
      // HangUp may be called from within the callback; Dial then returns.
      host.dialer.HangUp();
    }
  });
  // The entry is deleted after every dial, whatever its outcome.
  host.dialer.DeleteEntry();
  const std::string passedLine = "erfolgreicher Verbindungsaufbau über \"" + device.name + "\"";
  // A reached connection passes even when Dial returns an error caused by the hang-up.
  if (connected) {
    report.Report({LogKind::Ok, "", "Test über DFÜ-Netzwerk beendet."}, LogTarget::General);
    report.PageLine(LogKind::Ok, passedLine);
    return true;
  }
  if (error == 0) {
    // Gone without an error before it was connected.
    report.Report({LogKind::Info, "", DialStateText(dial_state::kDisconnected, device.name)}, LogTarget::General);
    report.PageLine(LogKind::Error, failedLine);
    return false;
  }
  // Only dial errors are recorded; a failed CreateEntry leaves lastError from an earlier device.
  lastError = error;
  // The dial-up service gives the authentication's first state no text of its own.
  const int named = lastState == dial_state::kAuthenticate ? dial_state::kStartAuthentication : lastState;
  const std::string line = DialStateText(named, device.name) + ": " + DialErrorText(error);
  // An error after authentication had begun, such as kAuthenticationFailure after state 19, still
  // passes the device.
  if (authReached) {
    report.Report({LogKind::Info, "", line}, LogTarget::General);
    report.Report({LogKind::Ok, "", "Test über DFÜ-Netzwerk beendet."}, LogTarget::General);
    report.PageLine(LogKind::Ok, passedLine);
    return true;
  }
  report.Report({LogKind::Error, "", line}, LogTarget::General);
  report.PageLine(LogKind::Error, failedLine);
  return false;
}

}  // namespace

// States not listed give a single space, and 5 gives an empty text.
std::string DialStateText(int state, const std::string& device) {
  const std::string quoted = "\"" + device + "\"";
  switch (state) {
    case 0: return "Öffne Port zu DFÜ-Gerät " + quoted;
    case 1: return "Der Port zu " + quoted + " wurde erfolgreich geöffnet";
    case 2: return "Starte Verbindungsaufbau mit " + quoted;
    case 3: return "Gerät " + quoted + "verbunden";
    case 4: return "Die physikalische Verbindung wurde erfolgreich hergestellt.";
    case 5: return {};
    case 6: return "Authentifizierung Nachricht";
    case 7: return "Authentifizierungwiederholung";
    case 8: return "Rückruf angefordert";
    case 9: return "Passwortänderung angefordert";
    case 11: return "Die Verbindungsgeschwindigkeit wird bestimmt.";
    case 12: return "Authentifizierung bestätigt";
    case 13: return "wiederhole Authentifizierung";
    case 14: return "Authentifizierung erfolgreich";
    case 15: return "Bereite Rückruf vor";
    case 16: return "Warte auf Modem Reset";
    case 17: return "Warte auf Rückruf";
    case 19: return "Authentifizierung";
    case 0x1001: return "Wiederhole Authentifizierung";
    case 0x1003: return "Das Password ist abgelaufen";
    case 0x2000: return "Authentifizierungsprozess gestartet";
    case 0x2001: return "Testverbindung mit DFÜ-Gerät " + quoted + " gescheitert!";
  }
  return " ";
}

DialUpTestResult RunDialUpTest(const std::vector<DialUpDevice>& devices, DialUpTestHost host) {
  DialUpTestResult result;
  IStepReport& report = host.report;
  report.Report({LogKind::Header, "", "Starte Verbindungsaufbau mit Orvel DFÜ-Geräten..."}, LogTarget::General);
  // quit is checked before each device, so a running dial is finished first.
  for (std::size_t i = 0; i < devices.size() && !host.quit; ++i) {
    // The one-second pause lies only between devices, never before the first.
    if (i > 0 && host.sleep) host.sleep(1000ms);
    if (DialDevice(devices[i], host, result.lastError)) result.passed = true;
  }
  // The log is to be shown only when no device passed.
  result.showLog = !result.passed;
  if (result.passed) {
    report.Report({LogKind::Ok, "", "*** Der Orvel-Installationstest ist hiermit erfolgreich abgeschlossen! ***"},
                  LogTarget::General);
    report.Report({LogKind::Info, "", "Falls dennoch Einwahlprobleme bestehen, überprüfen Sie bitte Ihre Verbindungsdaten"},
                  LogTarget::General);
    report.Report({LogKind::Continuation, "",
                   "einschliesslich Ihres Kennwortes oder wenden sich direkt an Ihren Internet-Provider."},
                  LogTarget::General);
    return result;
  }
  const std::string failed = "Die DFÜ-Testverbindung ist gescheitert!";
  report.Report({LogKind::Error, "", failed}, LogTarget::General);
  report.SetError("K6000", failed);
  // Only these error codes add specific advice; every failure ends with the general lines below.
  switch (result.lastError) {
    case dial_error::kPortAlreadyOpen:
    case dial_error::kUserDisconnected:
      report.Report({LogKind::Error, "",
                     "Schließen Sie eine evtl. bestehende DFÜ-Verbindung oder starten Sie den Rechner neu!"},
                    LogTarget::General);
      break;
    case dial_error::kHardwareFailure:
    case dial_error::kPortNotAvailable:
    case dial_error::kDeviceFailure:
      report.Report({LogKind::Error, "", "Überprüfen Sie die Installation Ihres Orvel Adapters!"}, LogTarget::General);
      report.Report({LogKind::Error, "",
                     "Hinweis: Der Orvel Adapter (oder Protokoll) muss an den Netzwerkadapter gebunden sein."},
                    LogTarget::General);
      break;
  }
  report.Report({LogKind::Info, "",
                 "Bitte überprüfen Sie Ihre Orvel Zugangssoftware, ggf. sollten Sie diese neu installieren."},
                LogTarget::General);
  report.Report({LogKind::Continuation, "",
                 "Bei Problemen mit der Orvel Zugangssoftware wenden Sie sich bitte an Ihren Internet Provider."},
                LogTarget::General);
  return result;
}

}  // namespace ratimo::check

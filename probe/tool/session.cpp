/*
 * Shared by the commands: library result codes become result words, each said once on stderr.
 * RunSession chains opening the adapter, OpenSession, RunPpp and the closing PADT. Report turns a
 * PPP summary into text lines and address strings.
 */
#include "probe/tool/session.h"

#include <arpa/inet.h>

#include <cstdio>

#include "probe/session/session_open.h"

namespace ratimo::probe::tool {

namespace {

constexpr int kDiscoveryAttempts = 3;  // a concentrator may miss one PADI

std::string Ipv4Text(const std::uint8_t* bytes) {
  char text[INET_ADDRSTRLEN];
  // An empty text when the conversion fails.
  return inet_ntop(AF_INET, bytes, text, sizeof text) ? text : "";
}

// Event kinds with their own form are handled in the switch; any other event with detail 1 to 11
// gets its progress name, so detail 7 gives "chap-start". Everything else becomes "event E/D".
std::string EventText(const session::PppEvent& e) {
  switch (e.event) {
    case PPP_EVENT_LCP_OPTION:
      return "lcp-option " + std::to_string(e.detail) + "=" + std::to_string(e.value);
    case PPP_EVENT_NEGOTIATION_STATUS:
      return e.detail == PPP_STATUS_RUN_SUCCEEDED ? "run-succeeded" : "signal " + std::to_string(e.detail);
    case PPP_EVENT_ADDRESS:
      return "ipcp-value " + std::to_string(e.detail) + "=" + Ipv4Text(e.address.data());
    case PPP_EVENT_SERVER_MESSAGE:
      return "peer-message " + e.text;
    case PPP_EVENT_SERVER_TEXT:
      return "chap-challenge-from " + e.text;
    default:
      break;
  }
  static const char* const kProgress[] = {"",          "lcp-start",   "lcp-open",     "peer-terminate-request",
                                          "pap-start", "pap-ack",     "pap-nak",      "chap-start",
                                          "chap-success", "chap-failure", "ipcp-start", "ipcp-open"};
  if (e.detail >= 1 && e.detail <= 11) return kProgress[e.detail];
  return "event " + std::to_string(e.event) + "/" + std::to_string(e.detail);
}

PppReport Report(const session::PppSummary& summary) {
  PppReport report;
  for (const auto& e : summary.events) report.events.push_back(EventText(e));
  report.auth = summary.auth;
  report.signal = summary.signal;
  for (int i = 0; i < 4; ++i)
    if (summary.addresses[i]) report.addresses[i] = Ipv4Text(reinterpret_cast<const std::uint8_t*>(&summary.addresses[i]));
  report.summary = summary;
  return report;
}

const char* SessionFailure(const session::SessionOpening& opening, const PadxRecord& record,
                           const std::string& interface) {
  switch (opening.failure) {
    case session::SessionFailure::None:
      return nullptr;
    case session::SessionFailure::SendFailed:
      return DiscoveryFailure(opening.probeResult, interface);
    case session::SessionFailure::NoOffer:
      Complain("lineprobe: Kein Zugangsrechner hat auf %s geantwortet.\n", interface);
      return "no-offer";
    case session::SessionFailure::Refused:
      Complain("lineprobe: Der Zugangsrechner hat die Sitzung abgelehnt%s.\n",
               record.error.type ? " (" + session::TagText(record.error) + ")" : "");
      return "refused";
    case session::SessionFailure::NoSession:
      Complain("lineprobe: Der Zugangsrechner hat keine Sitzung bestätigt%s.\n", "");
      return "no-session";
  }
  // Reached only for a value outside the enumeration.
  return "no-session";
}

}  // namespace

// Callers with no detail pass an empty string to a trailing %s.
void Complain(const char* format, const std::string& detail) { std::fprintf(stderr, format, detail.c_str()); }

const char* OpenFailure(int result, const std::string& interface) {
  switch (result) {
    case PADX_RESULT_OK:
      return nullptr;
    case PADX_RESULT_NO_MAC_ADDRESS:
      Complain("lineprobe: Die MAC-Adresse von %s ist nicht lesbar.\n", interface);
      return "no-mac-address";
    case PADX_RESULT_CANNOT_OPEN:
      Complain("lineprobe: %s ist keine Ethernet-Schnittstelle oder nicht zu öffnen "
               "(fehlt CAP_NET_RAW?).\n", interface);
      return "cannot-open";
    default:
      Complain("lineprobe: Der Empfang auf %s lässt sich nicht starten.\n", interface);
      return "cannot-receive";
  }
}

// Every result produces a complaint and a word, so this is called only for a failing result.
const char* DiscoveryFailure(int result, const std::string& interface) {
  switch (result) {
    case PADX_RESULT_LINK_DOWN:
      Complain("lineprobe: Kein Kabel an %s (keine Verbindung).\n", interface);
      return "link-down";
    case PADX_RESULT_TAGS_TOO_LONG:
      Complain("lineprobe: Der Dienstname ist zu lang.%s\n", "");
      return "tags-too-long";
    default:
      Complain("lineprobe: Senden auf %s fehlgeschlagen.\n", interface);
      return "send-failed";
  }
}

const char* SignalText(int signal) {
  switch (signal) {
    case PPP_STATUS_SUCCESS: return "network-up";
    case PPP_STATUS_ABORTED: return "peer-terminated";
    case PPP_STATUS_TIMED_OUT: return "timed-out";  // the run's limit, or unanswered Terminate-Requests
    case PPP_STATUS_FINAL: return "authentication-failed";
    // Any other signal, including 0 for none, reads as no answer.
    default: return "no-answer";
  }
}

SessionOutcome RunSession(const LoginOptions& options, const WhileUp& whileUp) {
  SessionOutcome outcome;
  PadxRecord record{};
  // No record handler is needed: OpenSession reads replies from the record itself.
  session::ProbeLink link(options.interface, nullptr);
  outcome.failure = OpenFailure(link.OpenResult(), options.interface);
  // Early returns leave the session number at 0 and the report empty.
  if (outcome.failure) return outcome;
  const auto opening = session::OpenSession(link, record, options.service, "", kDiscoveryAttempts);
  outcome.failure = SessionFailure(opening, record, options.interface);
  if (outcome.failure) return outcome;
  session::PppPlan plan;
  plan.account = {options.user, options.password};
  const auto ppp = link.RunPpp(record, plan, nullptr, [&](const session::PppSummary& up) {
    // The word returned by `whileUp` becomes the outcome's failure; the None case below keeps it,
    // so a failed transfer on a good login still fails.
    outcome.failure = whileUp ? whileUp(Report(up)) : nullptr;
  });
  switch (ppp.failure) {
    case session::PppFailure::None:
      outcome.loggedIn = true;
      break;
    case session::PppFailure::Unavailable:
      outcome.failure = "ppp-unavailable";
      break;
    case session::PppFailure::BadAccount:
      Complain("lineprobe: Benutzername und Kennwort dürfen höchstens 127 Zeichen haben.%s\n", "");
      outcome.failure = "bad-account";
      break;
    case session::PppFailure::Failed:
      outcome.failure = "ppp-failed";
      // The complaint is made only when PPP reported any event; otherwise the failure is silent.
      if (!ppp.summary.events.empty())
        Complain("lineprobe: Die PPP-Anmeldung ist gescheitert: %s.\n", SignalText(ppp.summary.signal));
      break;
  }
  // The PADT is sent for every opened session, whatever PPP did, and its result is not checked.
  link.Padx(record, PADX_CODE_PADT, "", "");
  // Read after the PADT call has copied the record back; the link's destructor then closes the
  // adapter on return.
  outcome.sessionId = record.sessionId;
  outcome.report = Report(ppp.summary);
  return outcome;
}

}  // namespace ratimo::probe::tool

#include "probe/tool/session.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "probe/wire/pppoe.h"

namespace ratimo::probe::tool {

namespace {

namespace pp = wire::pppoe;

constexpr std::uint32_t kStandardMru = 1492;
constexpr int kDiscoveryAttempts = 3;  // a concentrator may miss one PADI

std::string Ipv4Text(const std::uint8_t* bytes) {
  char text[INET_ADDRSTRLEN];
  return inet_ntop(AF_INET, bytes, text, sizeof text) ? text : "";
}

// The PPP callback has no context: the one login of this process reports here.
std::mutex reportMutex;
PppReport report;

std::string EventText(int event, int detail, std::intptr_t value) {
  const auto* text = reinterpret_cast<const char*>(value);
  switch (event) {
    case PPP_EVENT_LCP_OPTION:
      return "lcp-option " + std::to_string(detail) + "=" + std::to_string(value);
    case PPP_EVENT_NEGOTIATION_STATUS:
      return detail == PPP_STATUS_RUN_SUCCEEDED ? "run-succeeded" : "signal " + std::to_string(detail);
    case PPP_EVENT_ADDRESS:
      return "ipcp-value " + std::to_string(detail) + "=" + Ipv4Text(reinterpret_cast<const std::uint8_t*>(value));
    case PPP_EVENT_SERVER_MESSAGE:
      return "peer-message " + std::string(text, static_cast<std::size_t>(detail));
    case PPP_EVENT_SERVER_TEXT:
      return "chap-challenge-from " + std::string(text, static_cast<std::size_t>(detail));
    default:
      break;
  }
  static const char* const kProgress[] = {"",          "lcp-start",   "lcp-open",     "peer-terminate-request",
                                          "pap-start", "pap-ack",     "pap-nak",      "chap-start",
                                          "chap-success", "chap-failure", "ipcp-start", "ipcp-open"};
  if (detail >= PPP_PHASE_LCP_START && detail <= PPP_PHASE_IPCP_SUCCESS) return kProgress[detail];
  return "event " + std::to_string(event) + "/" + std::to_string(detail);
}

void TakeEvent(int event, int detail, std::intptr_t value) {
  if (event == PPP_EVENT_SESSION_FRAME) return;
  std::lock_guard lock(reportMutex);
  report.events.push_back(EventText(event, detail, value));
  if (event == PPP_EVENT_PHASE && detail == PPP_PHASE_PAP_START) report.auth = "pap";
  if (event == PPP_EVENT_PHASE && detail == PPP_PHASE_CHAP_START) report.auth = "chap";
  if (event == PPP_EVENT_NEGOTIATION_STATUS && detail != PPP_STATUS_RUN_SUCCEEDED) report.signal = detail;
  if (event == PPP_EVENT_ADDRESS && detail >= PPP_ADDRESS_LOCAL && detail <= PPP_ADDRESS_SECONDARY_DNS) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(value);
    report.addresses[detail - PPP_ADDRESS_LOCAL] = Ipv4Text(bytes);
    std::memcpy(&report.numbers[detail - PPP_ADDRESS_LOCAL], bytes, 4);
  }
}

int Configure(std::uint32_t code, std::uint32_t size = 0, const void* payload = nullptr) {
  const PppConfigRequest request{code, size, payload};
  return PPPConfig(&request);
}

// PAP with the user's name and password, and CHAP when the password fits its secret.
const char* ConfigurePpp(const LoginOptions& options) {
  if (options.user.size() > 127 || options.password.size() > 127) {
    Complain("lineprobe: Benutzername und Kennwort dürfen höchstens 127 Zeichen haben.%s\n", "");
    return "bad-account";
  }
  PapUserRecord user{};
  std::memcpy(user.user, options.user.data(), options.user.size());
  std::memcpy(user.password, options.password.data(), options.password.size());
  Configure(PPP_CONFIG_WANT_PAP);
  Configure(PPP_CONFIG_PAP_USER, sizeof user, &user);
  if (options.password.size() <= 32 && !options.user.empty() && options.user.size() <= 100) {
    char machine[101] = {};
    std::memcpy(machine, options.user.data(), options.user.size());
    ChapSecretRecord secret{};
    std::memcpy(secret.name, options.user.data(), options.user.size());
    std::memcpy(secret.secret, options.password.data(), options.password.size());
    secret.secretLength = static_cast<std::uint32_t>(options.password.size());
    Configure(PPP_CONFIG_WANT_CHAP);
    Configure(PPP_CONFIG_CHAP_MACHINE_NAME, sizeof machine, machine);
    Configure(PPP_CONFIG_CHAP_ADD_SECRET, sizeof secret, &secret);
  }
  Configure(PPP_CONFIG_MRU, sizeof kStandardMru, &kStandardMru);
  Configure(PPP_CONFIG_IP_ADDRESS);
  Configure(PPP_CONFIG_PRIMARY_DNS);
  Configure(PPP_CONFIG_SECONDARY_DNS);
  return nullptr;
}

PppReport Report() {
  std::lock_guard lock(reportMutex);
  return report;
}

// PADI (repeated) and PADR: the session's record, or the failure word.
const char* OpenSession(const LoginOptions& options, PadxRecord& record) {
  const char* service = options.service.empty() ? nullptr : options.service.c_str();
  int result = 0;
  for (int attempt = 0; attempt < kDiscoveryAttempts && result == PADX_RESULT_OK && record.code != pp::kPado;
       ++attempt) {
    record.code = 1;
    result = DSL2PADxTest(&record, pp::kPadi, service, nullptr);
  }
  if (result != PADX_RESULT_OK) return DiscoveryFailure(result, options.interface);
  if (record.code != pp::kPado) {
    Complain("lineprobe: Kein Zugangsrechner hat auf %s geantwortet.\n", options.interface);
    return "no-offer";
  }
  record.code = 1;
  result = DSL2PADxTest(&record, pp::kPadr, service, nullptr);
  if (result != PADX_RESULT_OK) return DiscoveryFailure(result, options.interface);
  if (record.sessionId != 0) return nullptr;
  const std::string reason = record.error.type ? " (" + TagText(record.error) + ")" : "";
  Complain(record.code == pp::kPads ? "lineprobe: Der Zugangsrechner hat die Sitzung abgelehnt%s.\n"
                                    : "lineprobe: Der Zugangsrechner hat keine Sitzung bestätigt%s.\n",
           reason);
  return record.code == pp::kPads ? "refused" : "no-session";
}

}  // namespace

void Complain(const char* format, const std::string& detail) { std::fprintf(stderr, format, detail.c_str()); }

std::string TagText(const PadxTag& tag) { return std::string(reinterpret_cast<const char*>(tag.value), tag.length); }

const char* OpenAdapter(const std::string& interface, DiscoveryCallback callback) {
  char description[80];
  switch (DSL2CheckInit(callback, interface.c_str(), description, sizeof description)) {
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
    case PPP_STATUS_SUCCESS:
      return "network-up";
    case PPP_STATUS_ABORTED:
      return "peer-terminated";
    case PPP_STATUS_TIMED_OUT:
      return "terminate-timeout";
    case PPP_STATUS_FINAL:
      return "authentication-failed";
    default: return "no-answer";
  }
}

SessionOutcome RunSession(const LoginOptions& options, const WhileUp& whileUp) {
  SessionOutcome outcome;
  PadxRecord record{};
  outcome.failure = OpenAdapter(options.interface, nullptr);
  if (outcome.failure) return outcome;
  outcome.failure = OpenSession(options, record);
  if (!outcome.failure && PPPInit(TakeEvent) != PPP_RESULT_OK) outcome.failure = "ppp-unavailable";
  if (!outcome.failure) outcome.failure = ConfigurePpp(options);
  if (!outcome.failure) {
    outcome.loggedIn = PPPRunTest(&record) == PPP_RESULT_OK;
    if (!outcome.loggedIn) {
      outcome.failure = "ppp-failed";
      const PppReport seen = Report();
      if (!seen.events.empty())
        Complain("lineprobe: Die PPP-Anmeldung ist gescheitert: %s.\n", SignalText(seen.signal));
    } else if (whileUp) {
      outcome.failure = whileUp(Report());
    }
    PPPDeinit();
    DSL2PADxTest(&record, pp::kPadt, nullptr, nullptr);
  }
  DSL2CheckDeInit();
  outcome.sessionId = record.sessionId;
  outcome.report = Report();
  return outcome;
}

}  // namespace ratimo::probe::tool

#include "probe/tool/commands.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "lineprobe3.h"
#include "platform/rawether/raw_link.h"
#include "probe/ppp/events.h"
#include "probe/tool/json.h"
#include "probe/wire/pppoe.h"

namespace ratimo::probe::tool {

namespace {

namespace pp = wire::pppoe;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr std::uint32_t kStandardMru = 1492;
constexpr int kDiscoveryAttempts = 3;  // a concentrator may miss one PADI

std::string MacText(const std::uint8_t* mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

std::string TagText(const PadxTag& tag) { return std::string(reinterpret_cast<const char*>(tag.value), tag.length); }

std::string Ipv4Text(const std::uint8_t* bytes) {
  char text[INET_ADDRSTRLEN];
  return inet_ntop(AF_INET, bytes, text, sizeof text) ? text : "";
}

void Complain(const char* format, const std::string& detail) { std::fprintf(stderr, format, detail.c_str()); }

// Opens the adapter; on failure says why on stderr and gives the result word for the output.
const char* OpenAdapter(const std::string& interface, DiscoveryCallback callback) {
  char description[80];
  switch (DSL2CheckInit(callback, interface.c_str(), description, sizeof description)) {
    case 0:
      return nullptr;
    case -2:
      Complain("lineprobe: Die MAC-Adresse von %s ist nicht lesbar.\n", interface);
      return "no-mac-address";
    case -3:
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
    case -11:
      Complain("lineprobe: Kein Kabel an %s (keine Verbindung).\n", interface);
      return "link-down";
    case -12:
      Complain("lineprobe: Der Dienstname ist zu lang.%s\n", "");
      return "tags-too-long";
    default:
      Complain("lineprobe: Senden auf %s fehlgeschlagen.\n", interface);
      return "send-failed";
  }
}

std::string OwnMac(const std::string& interface) {
  const auto mac = rawether::InterfaceAddress(interface);
  return mac ? MacText(mac->data()) : std::string();
}

// Discovery: each offer seen by the callback, alone.

struct Offer {
  std::string acMac;
  std::string acName;
  std::vector<std::string> services;
  bool cookie;
};

std::mutex offersMutex;
std::vector<Offer> offers;

void TakeOffer(PadxRecord* record) {
  if (record->code != pp::kPado) return;
  Offer offer{MacText(record->acAddress), TagText(record->acName), {}, record->acCookie.type == pp::kAcCookie};
  for (const auto& slot : record->serviceNames)
    if (slot.type == pp::kServiceName) offer.services.push_back(TagText(slot));
  // The next offer fills the record afresh.
  const std::uint32_t code = record->code;
  std::memset(record, 0, sizeof *record);
  record->code = code;
  std::lock_guard lock(offersMutex);
  offers.push_back(std::move(offer));
}

// Login: every PPP event, with what its pointers showed during the call.

struct PppReport {
  std::vector<std::string> events;
  std::string auth;
  int signal = ppp_signal::kNone;
  std::string addresses[4];
};

std::mutex reportMutex;
PppReport report;

std::string EventText(int event, int detail, std::intptr_t value) {
  const auto* text = reinterpret_cast<const char*>(value);
  switch (event) {
    case ppp_event::kNegotiated:
      return "lcp-option " + std::to_string(detail) + "=" + std::to_string(value);
    case ppp_event::kResult:
      return detail == 0 ? "run-succeeded" : "signal " + std::to_string(detail);
    case ppp_event::kAddress:
      return "ipcp-value " + std::to_string(detail) + "=" + Ipv4Text(reinterpret_cast<const std::uint8_t*>(value));
    case ppp_event::kPeerMessage:
      return "peer-message " + std::string(text, static_cast<std::size_t>(detail));
    case ppp_event::kChallenge:
      return "chap-challenge-from " + std::string(text, static_cast<std::size_t>(detail));
    default:
      break;
  }
  static const char* const kProgress[] = {"",          "lcp-start",   "lcp-open",     "peer-terminate-request",
                                          "pap-start", "pap-ack",     "pap-nak",      "chap-start",
                                          "chap-success", "chap-failure", "ipcp-start", "ipcp-open"};
  if (detail >= 1 && detail <= 11) return kProgress[detail];
  return "event " + std::to_string(event) + "/" + std::to_string(detail);
}

void TakeEvent(int event, int detail, std::intptr_t value) {
  if (event == ppp_event::kSessionFrame) return;
  std::lock_guard lock(reportMutex);
  report.events.push_back(EventText(event, detail, value));
  if (event == ppp_event::kProgress && detail == progress::kPapStarts) report.auth = "pap";
  if (event == ppp_event::kProgress && detail == progress::kChapStarts) report.auth = "chap";
  if (event == ppp_event::kResult && detail != 0) report.signal = detail;
  if (event == ppp_event::kAddress && detail >= 1 && detail <= 4)
    report.addresses[detail - 1] = Ipv4Text(reinterpret_cast<const std::uint8_t*>(value));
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

const char* SignalText(int signal) {
  switch (signal) {
    case ppp_signal::kNetworkUp: return "network-up";
    case ppp_signal::kPeerTerminated: return "peer-terminated";
    case ppp_signal::kTerminateTimeout: return "terminate-timeout";
    case ppp_signal::kAuthenticationFailed: return "authentication-failed";
    default: return "no-answer";
  }
}

}  // namespace

int Discover(const DiscoverOptions& options) {
  const std::string mac = OwnMac(options.interface);
  const char* failure = OpenAdapter(options.interface, TakeOffer);
  if (!failure) {
    PadxRecord record{};
    record.code = options.count;
    const int result =
        DSL2PADxTest(&record, pp::kPadi, options.service.empty() ? nullptr : options.service.c_str(), nullptr);
    DSL2CheckDeInit();
    if (result != 0) failure = DiscoveryFailure(result, options.interface);
  }
  std::lock_guard lock(offersMutex);
  if (!failure && offers.empty()) {
    Complain("lineprobe: Kein Zugangsrechner hat auf %s geantwortet.\n", options.interface);
    failure = "no-offer";
  }
  if (options.json) {
    JsonArray list;
    for (const auto& offer : offers) {
      JsonArray services;
      for (const auto& s : offer.services) services.AddString(s);
      list.Add(JsonObject()
                   .String("ac_mac", offer.acMac)
                   .String("ac_name", offer.acName)
                   .Raw("services", services.Text())
                   .Bool("cookie", offer.cookie)
                   .Text());
    }
    std::printf("%s\n", JsonObject()
                            .String("interface", options.interface)
                            .String("mac", mac)
                            .String("result", failure ? failure : "ok")
                            .Raw("offers", list.Text())
                            .Text()
                            .c_str());
  } else {
    for (const auto& offer : offers) {
      std::string services;
      for (const auto& s : offer.services) services += (services.empty() ? "" : ", ") + ("\"" + s + "\"");
      std::printf("Angebot von %s \"%s\": Dienste %s; Cookie %s\n", offer.acMac.c_str(), offer.acName.c_str(),
                  services.empty() ? "-" : services.c_str(), offer.cookie ? "ja" : "nein");
    }
  }
  return failure ? kExitFailed : kExitOk;
}

int Login(const LoginOptions& options) {
  const char* service = options.service.empty() ? nullptr : options.service.c_str();
  PadxRecord record{};
  int runResult = -1;
  const char* failure = OpenAdapter(options.interface, nullptr);
  if (!failure) {
    int result = 0;
    for (int attempt = 0; attempt < kDiscoveryAttempts && result == 0 && record.code != pp::kPado; ++attempt) {
      record.code = 1;
      result = DSL2PADxTest(&record, pp::kPadi, service, nullptr);
    }
    if (result == 0 && record.code != pp::kPado) {
      Complain("lineprobe: Kein Zugangsrechner hat auf %s geantwortet.\n", options.interface);
      failure = "no-offer";
    }
    if (result == 0 && !failure) {
      record.code = 1;
      result = DSL2PADxTest(&record, pp::kPadr, service, nullptr);
    }
    if (result != 0) failure = DiscoveryFailure(result, options.interface);
    if (!failure && record.sessionId == 0) {
      const std::string reason = record.error.type ? " (" + TagText(record.error) + ")" : "";
      Complain(record.code == pp::kPads ? "lineprobe: Der Zugangsrechner hat die Sitzung abgelehnt%s.\n"
                                        : "lineprobe: Der Zugangsrechner hat keine Sitzung bestätigt%s.\n",
               reason);
      failure = record.code == pp::kPads ? "refused" : "no-session";
    }
    if (!failure && PPPInit(TakeEvent) != 0) failure = "ppp-unavailable";
    if (!failure) failure = ConfigurePpp(options);
    if (!failure) {
      runResult = PPPRunTest(&record);
      PPPDeinit();
      DSL2PADxTest(&record, pp::kPadt, nullptr, nullptr);
      if (runResult != 0) failure = "ppp-failed";
    }
    DSL2CheckDeInit();
  }
  std::lock_guard lock(reportMutex);
  if (runResult != 0 && !report.events.empty())
    Complain("lineprobe: Die PPP-Anmeldung ist gescheitert: %s.\n", SignalText(report.signal));
  if (options.json) {
    JsonArray dns, events;
    for (int i = 2; i < 4; ++i)
      if (!report.addresses[i].empty()) dns.AddString(report.addresses[i]);
    for (const auto& e : report.events) events.AddString(e);
    JsonObject out;
    out.String("interface", options.interface).String("result", failure ? failure : "ok");
    out.Number("session_id", record.sessionId);
    if (report.auth.empty()) out.Null("auth");
    else out.String("auth", report.auth);
    out.String("status", SignalText(report.signal))
        .String("local_ip", report.addresses[0])
        .String("peer_ip", report.addresses[1])
        .Raw("dns", dns.Text())
        .Raw("events", events.Text());
    std::printf("%s\n", out.Text().c_str());
  } else {
    std::printf("Sitzung %u, Anmeldung %s, Status %s\n", record.sessionId,
                report.auth.empty() ? "-" : report.auth.c_str(), SignalText(report.signal));
    if (!report.addresses[0].empty())
      std::printf("Eigene Adresse %s, Gegenstelle %s, DNS %s %s\n", report.addresses[0].c_str(),
                  report.addresses[1].c_str(), report.addresses[2].c_str(), report.addresses[3].c_str());
  }
  return failure ? kExitFailed : kExitOk;
}

}  // namespace ratimo::probe::tool

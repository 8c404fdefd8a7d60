/*
 * Implements the discover and login commands. Discover opens a ProbeLink whose record handler
 * turns each PADO into an Offer in a file-scope list with its own mutex. It then sends one PADI
 * that waits for `count` replies and prints the offers as JSON or text after the link has closed.
 * Login runs RunSession without `whileUp` and prints the PPP report.
 */
#include "probe/tool/commands.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "lineprobe3.h"
#include "platform/rawether/raw_link.h"
#include "common/json_writer.h"
#include "probe/wire/pppoe.h"

namespace ratimo::probe::tool {

namespace {

namespace pp = wire::pppoe;

std::string MacText(const std::uint8_t* mac) {
  // Seventeen characters plus the terminator.
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

std::string OwnMac(const std::string& interface) {
  const auto mac = rawether::InterfaceAddress(interface);
  // An empty text when the interface's address cannot be read.
  return mac ? MacText(mac->data()) : std::string();
}

// Discovery: each offer seen by the callback, alone.

struct Offer {
  std::string acMac;
  std::string acName;
  std::vector<std::string> services;
  // True when the offer carried an AC-Cookie tag.
  bool cookie;
};

// File-scope because the library's callback carries no context; it is filled from the callback and
// read by Discover.
std::mutex offersMutex;
std::vector<Offer> offers;

void TakeOffer(PadxRecord* record) {
  // Only PADOs become offers; other replies are left as they are.
  if (record->code != pp::kPado) return;
  Offer offer{MacText(record->acAddress), session::TagText(record->acName), {}, record->acCookie.type == pp::kAcCookie};
  for (const auto& slot : record->serviceNames)
    if (slot.type == pp::kServiceName) offer.services.push_back(session::TagText(slot));
  // The next offer fills the record afresh.
  const std::uint32_t code = record->code;
  // The record is cleared but keeps its code, so the next offer's tags do not mix with this one's.
  std::memset(record, 0, sizeof *record);
  record->code = code;
  std::lock_guard lock(offersMutex);
  offers.push_back(std::move(offer));
}

}  // namespace

int Login(const LoginOptions& options) {
  // No `whileUp` is passed, so nothing runs on the link while it is up.
  const SessionOutcome outcome = RunSession(options, nullptr);
  const PppReport& report = outcome.report;
  if (options.json) {
    JsonArray dns, events;
    // Slots 2 and 3 are the DNS servers; empty slots are skipped.
    for (int i = 2; i < 4; ++i)
      if (!report.addresses[i].empty()) dns.AddString(report.addresses[i]);
    for (const auto& e : report.events) events.AddString(e);
    JsonObject out;
    out.String("interface", options.interface).String("result", outcome.failure ? outcome.failure : "ok");
    out.Number("session_id", outcome.sessionId);
    if (report.auth.empty()) out.Null("auth");
    else out.String("auth", report.auth);
    out.String("status", SignalText(report.signal))
        .String("local_ip", report.addresses[0])
        .String("peer_ip", report.addresses[1])
        .Raw("dns", dns.Text())
        .Raw("events", events.Text());
    std::printf("%s\n", out.Text().c_str());
  } else {
    // The session number is 0 when the run stopped before a session was opened.
    std::printf("Sitzung %u, Anmeldung %s, Status %s\n", outcome.sessionId,
                report.auth.empty() ? "-" : report.auth.c_str(), SignalText(report.signal));
    // The address line appears only when the own address was reported.
    if (!report.addresses[0].empty())
      std::printf("Eigene Adresse %s, Gegenstelle %s, DNS %s %s\n", report.addresses[0].c_str(),
                  report.addresses[1].c_str(), report.addresses[2].c_str(), report.addresses[3].c_str());
  }
  return outcome.failure ? kExitFailed : kExitOk;
}

int Discover(const DiscoverOptions& options) {
  const std::string mac = OwnMac(options.interface);
  const char* failure = nullptr;
  {
    // The link lives only in this block, so its destructor closes the adapter and clears the
    // receiver before the offers are read.
    session::ProbeLink link(options.interface, [](PadxRecord& record) { TakeOffer(&record); });
    failure = OpenFailure(link.OpenResult(), options.interface);
    if (!failure) {
      PadxRecord record{};
      // A count of 0 waits for the first offer.
      record.code = options.count;
      const int result = link.Padx(record, pp::kPadi, options.service, "");
      if (result != 0) failure = DiscoveryFailure(result, options.interface);
    }
  }
  std::lock_guard lock(offersMutex);
  // The no-offer result is used only when opening and sending succeeded.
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
      // Each service is quoted, and they are joined with ", ".
      for (const auto& s : offer.services) services += (services.empty() ? "" : ", ") + ("\"" + s + "\"");
      std::printf("Angebot von %s \"%s\": Dienste %s; Cookie %s\n", offer.acMac.c_str(), offer.acName.c_str(),
                  services.empty() ? "-" : services.c_str(), offer.cookie ? "ja" : "nein");
    }
  }
  return failure ? kExitFailed : kExitOk;
}

}  // namespace ratimo::probe::tool

/*
 * Shows the login lines of a function server step and holds back its transfer until the link is
 * usable. Rediscover reopens the adapter and sends PADIs until a concentrator answers.
 * RunServerStep then runs the PAP login and feeds each PPP event to ServerLoginLines, which keeps
 * the last server message and the IPCP addresses under a mutex. The transfer is called only once
 * an own address and a primary DNS are known.
 */
#include "check/core/server_login_lines.h"

#include <cstring>

#include "check/core/rejection_words.h"

namespace ratimo::check {

void ServerLoginLines::TakePpp(const probe::session::PppEvent& e) {
  std::lock_guard lock(mutex_);
  // The message is kept so that a later PAP or CHAP failure can quote it. Events arrive on the
  // probe's threads, which is why the lock is taken.
  if (e.event == PPP_EVENT_SERVER_MESSAGE) message_ = e.text;
  // The range check keeps the index, counted from PPP_ADDRESS_LOCAL, inside the four slots of
  // addresses_. Each address is copied as its four raw bytes.
  if (e.event == PPP_EVENT_ADDRESS && e.detail >= PPP_ADDRESS_LOCAL && e.detail <= PPP_ADDRESS_SECONDARY_DNS)
    std::memcpy(&addresses_[e.detail - PPP_ADDRESS_LOCAL], e.address.data(), 4);
  if (e.event != PPP_EVENT_PHASE) return;
  switch (e.detail) {
    case PPP_PHASE_LCP_START:
      report_.PageLine(LogKind::Info, "Verbindungsaufbau mit Breitband-PoP...");
      break;
    // The answer takes the place of its progress line.
    case PPP_PHASE_LCP_SUCCESS:
      report_.PageLine(LogKind::Ok, "Verbindungsaufbau mit Breitband-PoP erfolgreich.", true);
      break;
    case PPP_PHASE_LCP_FAILURE:
      report_.PageLine(LogKind::Error, "Verbindungsaufbau mit Breitband-PoP gescheitert!", true);
      break;
    case PPP_PHASE_PAP_FAILURE:
    case PPP_PHASE_CHAP_FAILURE:
      // A PAP or CHAP failure without a server message adds no lines.
      if (message_.empty()) break;
      report_.PageLine(LogKind::Continuation, "-> Servernachricht: \"" + message_ + "\"");
      if (const auto rejection = FindRejection(message_)) report_.PageLine(LogKind::Continuation, rejection->explanation);
      break;
    default:
      break;
  }
}

bool ServerLoginLines::HasAddresses() {
  std::lock_guard lock(mutex_);
  // Zero is read as not yet assigned, both for the local address and for the primary DNS.
  return addresses_[PPP_ADDRESS_LOCAL - 1] != 0 && addresses_[PPP_ADDRESS_PRIMARY_DNS - 1] != 0;
}

Rediscovery Rediscover(const AdapterEntry& adapter, const std::atomic<bool>& abort, const WithConcentrators& work) {
  constexpr int kAttempts = 2;
  DiscoveryStore store;
  probe::session::ProbeLink link(adapter.serviceName, [&](PadxRecord& record) { store.Take(record); });
  if (!link.IsOpen()) return Rediscovery::NotOpened;
  // Sends at most two PADIs, stopping as soon as the store holds an answer or the step is aborted.
  for (int attempt = 0; attempt < kAttempts && store.Found() == 0 && !abort; ++attempt) {
    PadxRecord request{};
    request.code = 1;
    link.Padx(request, PADX_CODE_PADI, "", "");
  }
  // An abort before any answer also gives NoAnswer, so RunServerStep then shows the
  // no-concentrator line.
  if (store.Found() == 0) return Rediscovery::NoAnswer;
  work(link, store);
  return Rediscovery::Done;
}

void RunServerStep(const AdapterEntry& adapter, const LoginVariant& variant, IStepReport& report,
                   const std::atomic<bool>& abort, const ServerTransfer& transfer) {
  const Rediscovery found = Rediscover(adapter, abort, [&](probe::session::ProbeLink& link, DiscoveryStore& store) {
    ServerLoginLines lines(report);
    RunLoginSession(
        link, store, variant, true, false, [&](const probe::session::PppEvent& e) { lines.TakePpp(e); },
        [&](const probe::session::PppSummary& up) {
          // transfer runs inside the session's up callback, while the link is up. It is skipped on
          // abort or when either address is still missing.
          if (!abort && lines.HasAddresses()) transfer(up);
        },
        abort);
  });
  // Only NoAnswer adds a line here; NotOpened passes without one.
  if (found == Rediscovery::NoAnswer)
    report.PageLine(LogKind::Error, "Kein Breitband-PoP antwortet über \"" + adapter.displayName + "\".");
}

}  // namespace ratimo::check

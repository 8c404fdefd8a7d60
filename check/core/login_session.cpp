/*
 * Brings up one PPPoE session with the first concentrator the store holds, runs PPP on it with the
 * step's plan and closes it with a PADT. It also fetches or posts documents over a link that is
 * up, starting again while the host name does not resolve. The store is told when PPP starts and
 * stops, is asked afterwards whether the session ended unexpectedly, and then learns that the
 * session is over. InDownloadFolder changes the process's working folder for as long as it lives.
 */
#include "check/core/login_session.h"

#include <unistd.h>

#include <chrono>

namespace ratimo::check {
namespace {

// Each attempt sends a PADI and then a PADR; a second attempt follows only when the first left no
// session id.
constexpr int kSessionAttempts = 2;
// These are retries after the first try, so a host name that never resolves costs four transfers
// in all.
constexpr int kResolveRetries = 3;
constexpr auto kTransferWait = std::chrono::seconds(30);

}  // namespace

InDownloadFolder::InDownloadFolder(const std::filesystem::path& folder) {
  // Errors are ignored. If the current folder cannot be read, previous_ stays empty and the
  // destructor does not change back; if chdir fails, Entered() reports false.
  std::error_code ignored;
  previous_ = std::filesystem::current_path(ignored);
  std::filesystem::create_directories(folder, ignored);
  entered_ = ::chdir(folder.c_str()) == 0;
}

InDownloadFolder::~InDownloadFolder() {
  if (entered_ && !previous_.empty()) (void)::chdir(previous_.c_str());
}

LoginSessionOutcome RunLoginSession(probe::session::ProbeLink& link, DiscoveryStore& store,
                                    const LoginVariant& variant, bool pap, bool chap,
                                    const probe::session::ProbeLink::EventHandler& onEvent,
                                    const probe::session::ProbeLink::WhileUp& whileUp, const std::atomic<bool>& abort) {
  LoginSessionOutcome outcome;
  const auto concentrators = store.Concentrators();
  // With no concentrator the outcome keeps sessionUp false and an empty concentrator name.
  if (concentrators.empty()) return outcome;
  const Concentrator& chosen = concentrators.front();
  outcome.concentrator = chosen.Name();
  PadxRecord session{};
  for (int attempt = 0; attempt < kSessionAttempts && session.sessionId == 0; ++attempt) {
    if (abort) return outcome;
    PadxRecord request{};
    request.code = static_cast<std::uint32_t>(concentrators.size());
    link.Padx(request, PADX_CODE_PADI, "", variant.hostUniq);
    if (abort) return outcome;
    // The PADR starts from the offer the chosen concentrator made. An error in its answer counts
    // as no session and leads to the next attempt.
    session = chosen.offer;
    session.code = 1;
    link.Padx(session, PADX_CODE_PADR, "", variant.hostUniq);
    if (session.error.type != 0) session.sessionId = 0;
  }
  if (session.sessionId == 0) return outcome;
  outcome.sessionUp = true;

  probe::session::PppPlan plan;
  plan.account = variant.account;
  plan.pap = pap;
  plan.chap = chap;
  plan.chapSecretName = chosen.Name();
  plan.mru = variant.mru;
  plan.requestAddresses = variant.requestAddresses;
  // The store is marked up only while RunPpp runs, and dropped is taken from it before this side
  // sends its own PADT.
  store.SetLoginSessionUp(true);
  link.RunPpp(session, plan, onEvent, whileUp);
  store.SetLoginSessionUp(false);
  outcome.dropped = store.TakeUnexpectedEnd();
  // The PADT goes out whatever PPP's outcome was, and only then is the store told the session
  // ended.
  link.Padx(session, PADX_CODE_PADT, "", "");
  store.SessionEnded(session);
  return outcome;
}

namespace {

// A transfer started again while its host name does not resolve.
FetchOutcome Retried(const probe::session::PppSummary& link, const std::function<int(HttpStatusCallback, std::intptr_t)>& start,
                     const std::function<void()>& started, const probe::session::StatusHandler& onStatus,
                     std::chrono::seconds wait = kTransferWait) {
  FetchOutcome outcome;
  // Any result other than an unresolved host name ends the loop at once, whether it is a success
  // or another failure.
  for (int attempt = 0; attempt <= kResolveRetries; ++attempt) {
    outcome.transfer = probe::session::RunTransfer(
        link,
        [&](HttpStatusCallback callback, std::intptr_t context) {
          const int result = start(callback, context);
          // started fires only for a transfer that actually got under way, so an unresolved try
          // never calls it.
          if (result == HTTP_RESULT_STARTED && started) started();
          return result;
        },
        onStatus, wait);
    if (outcome.transfer.started != HTTP_RESULT_NOT_RESOLVED) return outcome;
  }
  // Every try ended unresolved; transfer holds the last of them.
  outcome.resolved = false;
  return outcome;
}

}  // namespace

FetchOutcome FetchDocument(const probe::session::PppSummary& link, const std::string& url,
                           const std::function<void()>& started, const probe::session::StatusHandler& onStatus,
                           std::chrono::seconds wait) {
  return Retried(
      link, [&](HttpStatusCallback callback, std::intptr_t context) { return download_url(url.c_str(), callback, context); },
      started, onStatus, wait);
}

FetchOutcome PostDocument(const probe::session::PppSummary& link, const std::string& url, const std::string& prefix,
                          const std::string& body, const std::function<void()>& started,
                          const probe::session::StatusHandler& onStatus) {
  // Posts always wait kTransferWait per try.
  return Retried(
      link,
      [&](HttpStatusCallback callback, std::intptr_t context) {
        return post_testreport(url.c_str(), prefix.c_str(), body.c_str(), callback, context);
      },
      started, onStatus);
}

}  // namespace ratimo::check

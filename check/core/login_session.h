// One test login over the probe, as every step that logs in makes it: a PPPoE session with the
// first concentrator the adapter's discovery found (PADI and PADR, tried twice), PPP on it with
// the step's account, the step's follow-up while the link is up, and the PADT at the end. The
// steps differ in the account, the Host-Uniq, the options and what they make of the events.
#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "check/core/discovery_store.h"
#include "probe/session/ip_transfer.h"
#include "probe/session/probe_link.h"

namespace ratimo::check {

struct LoginVariant {
  std::string hostUniq;
  probe::session::Account account;
  bool mru = false;
  bool requestAddresses = true;  // an own address and the DNS servers from IPCP
};

struct LoginSessionOutcome {
  bool sessionUp = false;  // false: no session came up, or the user stopped it before
  bool dropped = false;    // the concentrator ended the session while PPP ran
  std::string concentrator;
};

LoginSessionOutcome RunLoginSession(probe::session::ProbeLink& link, DiscoveryStore& store,
                                    const LoginVariant& variant, bool pap, bool chap,
                                    const probe::session::ProbeLink::EventHandler& onEvent,
                                    const probe::session::ProbeLink::WhileUp& whileUp, const std::atomic<bool>& abort);

// Works in the download folder while it lives: the probe stores documents in the current one.
class InDownloadFolder {
 public:
  explicit InDownloadFolder(const std::filesystem::path& folder);
  ~InDownloadFolder();
  InDownloadFolder(const InDownloadFolder&) = delete;
  InDownloadFolder& operator=(const InDownloadFolder&) = delete;
  bool Entered() const { return entered_; }

 private:
  std::filesystem::path previous_;
  bool entered_ = false;
};

// One document over a link that is up, asked for again while its host name does not resolve
// (three more times), each try waiting at most `wait` for its end. `started` runs once the
// request is on its way (its name resolved), before any of its statuses.
struct FetchOutcome {
  bool resolved = true;
  probe::session::TransferOutcome transfer;

  // A stack that did not start, a transfer that would not start or never ended.
  bool Failed() const { return !transfer.ipStarted || transfer.started != HTTP_RESULT_STARTED || !transfer.final; }
};
FetchOutcome FetchDocument(const probe::session::PppSummary& link, const std::string& url,
                           const std::function<void()>& started, const probe::session::StatusHandler& onStatus,
                           std::chrono::seconds wait = std::chrono::seconds(30));
// The same for posting `body` (after the line `prefix`) to `url`.
FetchOutcome PostDocument(const probe::session::PppSummary& link, const std::string& url, const std::string& prefix,
                          const std::string& body, const std::function<void()>& started,
                          const probe::session::StatusHandler& onStatus);

}  // namespace ratimo::check

// One HTTP transfer over the probe's own TCP/IP on a PPP link that is up.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "probe/session/probe_link.h"

namespace ratimo::probe::session {

struct TransferOutcome {
  bool ipStarted = false;
  int started = -1;          // download_url's or post_testreport's result
  std::optional<int> final;  // the final status, none when none came within the bound
};

// Starts the transfer on its own (download_url or post_testreport with this callback and context).
using TransferStart = std::function<int(HttpStatusCallback, std::intptr_t)>;
// Sees every status of the transfer, on the stack's thread.
using StatusHandler = std::function<void(int status)>;

// init_ip with the link's addresses, the transfer, its final status (waited for at most `bound`,
// or as long as the transfer's own idle limit lets it run when none), deinit_ip.
TransferOutcome RunTransfer(const PppSummary& link, const TransferStart& start, const StatusHandler& onStatus,
                            std::optional<std::chrono::milliseconds> bound = std::nullopt);

// Where download_url stores the document `url` names, below the process's current folder: its
// file name, or "index.htm" for a URL that names none; empty for a URL the client refuses.
std::string StoredDocumentName(std::string_view url);

}  // namespace ratimo::probe::session

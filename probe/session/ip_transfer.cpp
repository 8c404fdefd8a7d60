/*
 * Runs one HTTP transfer between init_ip and deinit_ip. StatusWaiter reaches the start function as
 * a callback plus a context holding the waiter's own address. It forwards every status to the
 * caller's handler and keeps the first status that is not CONNECTED or PROGRESS, and RunTransfer
 * blocks on that, with an optional time bound.
 */
#include "probe/session/ip_transfer.h"

#include <condition_variable>
#include <mutex>

#include "probe/http/document_name.h"
#include "probe/http/url.h"


namespace ratimo::probe::session {
namespace {

constexpr std::uint32_t kHostMask = 0xFFFFFFFF;

// Hands each status on and keeps the final one; the callback runs on the stack's thread.
class StatusWaiter {
 public:
  explicit StatusWaiter(const StatusHandler& onStatus) : onStatus_(onStatus) {}

  static void Callback(std::intptr_t context, int value) { reinterpret_cast<StatusWaiter*>(context)->Take(value); }
  std::intptr_t Context() { return reinterpret_cast<std::intptr_t>(this); }

  std::optional<int> Wait(std::optional<std::chrono::milliseconds> bound) {
    std::unique_lock lock(mutex_);
    const auto done = [&] { return final_.has_value(); };
    if (bound)
      changed_.wait_for(lock, *bound, done);
    else
      changed_.wait(lock, done);
    return final_;
  }

 private:
  void Take(int value) {
    if (onStatus_) onStatus_(value);
    // The kind is the low 16 bits, e.g. 0x00030002 gives kind 2.
    const int kind = value & 0xFFFF;
    if (kind == HTTP_STATUS_CONNECTED || kind == HTTP_STATUS_PROGRESS) return;
    std::lock_guard lock(mutex_);
    // Only the first final status is kept; later ones are still passed on but do not change it.
    if (!final_) final_ = value;
    changed_.notify_all();
  }

  const StatusHandler& onStatus_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<int> final_;
};

}  // namespace

TransferOutcome RunTransfer(const PppSummary& link, const TransferStart& start, const StatusHandler& onStatus,
                            std::optional<std::chrono::milliseconds> bound) {
  TransferOutcome outcome;
  const auto* a = link.addresses;
  // init_ip must return exactly 1; otherwise ipStarted is false and nothing else runs.
  outcome.ipStarted = init_ip(a[0], kHostMask, a[1], a[2], a[3]) == 1;
  if (!outcome.ipStarted) return outcome;
  StatusWaiter waiter(onStatus);
  outcome.started = start(&StatusWaiter::Callback, waiter.Context());
  // Without HTTP_RESULT_STARTED, final stays empty and the stack is taken down at once.
  if (outcome.started == HTTP_RESULT_STARTED) {
    outcome.final = waiter.Wait(bound);
    // A transfer still running past the bound is ended before the stack goes.
    if (!outcome.final) http_abort();
  }
  deinit_ip();
  return outcome;
}

std::string StoredDocumentName(std::string_view url) {
  const auto parsed = http::ParseUrl(url);
  if (!parsed) return {};
  return parsed->file.empty() ? http::kDefaultFile : parsed->file;
}

}  // namespace ratimo::probe::session

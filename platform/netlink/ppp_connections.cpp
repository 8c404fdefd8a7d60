/*
 * Counts and names the active PPP links, and watches link changes for subscribers. For each query,
 * PppConnections dumps the links on one mutex-guarded socket, keeps the PPP links that are up and
 * names them from pppd's pid files. Each Subscribe creates a PppNotifier with its own multicast
 * socket, an eventfd for Stop and a PppLinkTracker seeded from a dump. Its Wait turns incoming
 * link events into queued dial-up events.
 */
#include "platform/netlink/ppp_connections.h"

#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>

#include "platform/netlink/ppp_entry_names.h"
#include "platform/netlink/ppp_link_tracker.h"

namespace ratimo {
namespace {

class PppNotifier final : public IRasNotifier {
 public:
  // A failed eventfd leaves wake_ negative, which Registered then reports.
  PppNotifier() : events_(RTMGRP_LINK), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // What is there already, so that its later changes are told apart correctly.
    std::vector<netlink::LinkInfo> links;
    netlink::RtnlSocket requests;
    // A failed dump leaves the tracker empty, so links already present are first seen through
    // their events.
    if (requests.DumpLinks(links) == 0)
      for (const auto& link : links)
        tracker_.Known(link);
  }
  ~PppNotifier() override {
    if (wake_ >= 0) close(wake_);
  }

  bool Registered() const override { return events_.OpenError() == 0 && wake_ >= 0; }

  Event Wait(std::chrono::milliseconds timeout) override {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      // Stop may come from another thread, so the flag is checked before anything queued.
      if (stopped_) return Event::Stopped;
      // Queued events go out one per call before the socket is polled again.
      if (!pending_.empty()) {
        const Event event = pending_.front();
        pending_.pop_front();
        return event;
      }
      if (!Registered()) return Event::Failed;
      int waitMs = -1;
      // A negative timeout waits without end, as poll with -1.
      if (timeout.count() >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Event::Timeout;
        // Each poll waits at most 60 s, and the loop then recomputes what is left: a 150 s timeout
        // waits 60, 60 and 30 s before returning Timeout.
        waitMs = static_cast<int>(std::min<std::int64_t>(left.count(), 60'000));
      }
      pollfd fds[2] = {{events_.Fd(), POLLIN, 0}, {wake_, POLLIN, 0}};
      const int ready = poll(fds, 2, waitMs);
      // An interrupted poll just loops again.
      if (ready < 0 && errno != EINTR) return Event::Failed;
      // The eventfd becomes readable only after Stop writes to it.
      if (fds[1].revents) return Event::Stopped;
      if (ready > 0 && fds[0].revents) {
        const int error = events_.ReadEvents(
            [this](const netlink::LinkInfo& link, bool deleted) {
              // One read can queue several events, which the following calls hand out.
              if (auto event = tracker_.Track(link, deleted)) pending_.push_back(*event);
            });
        // Lost events: whatever changed, the watcher counts again.
        if (error == ENOBUFS) pending_.push_back(Event::Connected);
        else if (error) return Event::Failed;
      }
    }
  }

  void Stop() override {
    stopped_ = true;
    const std::uint64_t one = 1;
    // The eventfd is nonblocking, so the write never blocks. Its result is discarded because
    // stopped_ is already set.
    if (wake_ >= 0) (void)!write(wake_, &one, sizeof one);
  }

 private:
  netlink::RtnlSocket events_;
  int wake_;
  std::atomic<bool> stopped_{false};
  PppLinkTracker tracker_;
  std::deque<Event> pending_;
};

}  // namespace

PppConnections::PppConnections(std::vector<std::filesystem::path> pidDirs)
    : pidDirs_(std::move(pidDirs)) {}

PppConnections::PppConnections() : PppConnections(DefaultPppPidDirs()) {}

std::vector<netlink::LinkInfo> PppConnections::ActiveLinks() {
  std::vector<netlink::LinkInfo> links;
  {
    std::lock_guard lock(mutex_);
    // The lock is held only while the shared socket is in use. A failed dump reports no
    // connections.
    if (socket_.DumpLinks(links) != 0) return {};
  }
  std::erase_if(links, [](const netlink::LinkInfo& link) { return !IsPppLink(link) || !IsLinkUp(link); });
  // Links are sorted by interface index so the names come in interface order.
  std::sort(links.begin(), links.end(),
            [](const auto& a, const auto& b) { return a.index < b.index; });
  return links;
}

int PppConnections::CountActive() { return static_cast<int>(ActiveLinks().size()); }

std::vector<std::string> PppConnections::ActiveEntryNames() {
  std::vector<std::string> names;
  for (const auto& link : ActiveLinks()) {
    std::string name = PppLinkName(pidDirs_, link.name);
    if (name.empty()) name = link.alias;
    // Every active link yields one name, so the list has as many entries as CountActive reports.
    if (name.empty()) name = "RAS";
    names.push_back(std::move(name));
  }
  return names;
}

std::unique_ptr<IRasNotifier> PppConnections::Subscribe() {
  // Each subscriber gets its own sockets and tracker.
  return std::make_unique<PppNotifier>();
}

}  // namespace ratimo

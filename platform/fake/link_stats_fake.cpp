/*
 * Serves link counters from a mutex-guarded map that the test edits, answering both the
 * single-link reader and the PPP link enumerator. Removing a PPP link queues its last reading as
 * gone, and the next ReadLinks hands that queue out once, ahead of the live PPP links.
 */
#include "platform/fake/link_stats_fake.h"

namespace ratimo::fake {

std::optional<LinkCounters> FakeLinkStats::Read(int ifIndex) {
  std::lock_guard lock(mutex_);
  // A set failure makes every read return nothing until FailReads(0).
  if (failure_) return std::nullopt;
  auto it = links_.find(ifIndex);
  if (it == links_.end()) return std::nullopt;
  return it->second.counters;
}

bool FakeLinkStats::Supported() {
  std::lock_guard lock(mutex_);
  return supported_;
}

std::optional<std::vector<PppLinkReading>> FakeLinkStats::ReadLinks(int& error) {
  std::lock_guard lock(mutex_);
  error = failure_;
  if (failure_) return std::nullopt;
  // The queue is moved out and then cleared, so each gone link is reported only once.
  std::vector<PppLinkReading> ppp = std::move(gone_);
  gone_.clear();
  for (const auto& [index, link] : links_)
    if (link.ppp) ppp.push_back({index, link.counters, link.up, false});
  return ppp;
}

void FakeLinkStats::Set(int ifIndex, std::uint64_t rxBytes, std::uint64_t txBytes, bool ppp) {
  std::lock_guard lock(mutex_);
  links_[ifIndex] = {LinkCounters{rxBytes, txBytes}, ppp};
}

void FakeLinkStats::SetWithoutCounters(int ifIndex, bool ppp) {
  std::lock_guard lock(mutex_);
  links_[ifIndex] = {std::nullopt, ppp};
}

void FakeLinkStats::SetDown(int ifIndex) {
  std::lock_guard lock(mutex_);
  // operator[] creates an unknown index as a non-PPP link without counters, then marks it down.
  links_[ifIndex].up = false;
}

void FakeLinkStats::Remove(int ifIndex) {
  std::lock_guard lock(mutex_);
  const auto it = links_.find(ifIndex);
  if (it == links_.end()) return;
  // A non-PPP link disappears without being reported.
  if (it->second.ppp) gone_.push_back({ifIndex, it->second.counters, it->second.everUp, true});
  links_.erase(it);
}

void FakeLinkStats::FailReads(int error) {
  std::lock_guard lock(mutex_);
  failure_ = error;
}

void FakeLinkStats::SetSupported(bool supported) {
  std::lock_guard lock(mutex_);
  supported_ = supported;
}

}  // namespace ratimo::fake

/*
 * Holds the socket life cycle shared by both counters. Open creates the socket, runs the
 * subclass's SetUp, attaches its filter and then binds to the interface. Any failure closes
 * everything again and returns an errno, and Close runs TearDown before the descriptor goes.
 */
#include "platform/capture/frame_counter.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace ratimo::capture {

// Each subclass closes in its own destructor, while its part of the object still exists.
FrameCounter::~FrameCounter() = default;

int FrameCounter::Open(int ifIndex, const AdapterAddresses& addresses) {
  // Opening an open counter first drops the old socket and its subclass state.
  Close();
  fd_ = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return errno;
  // SetUp's own error code is returned, not errno.
  if (const int error = SetUp(fd_); error != 0) {
    Close();
    return error;
  }
  if (!Attach(fd_, addresses)) return Fail();
  sockaddr_ll local{};
  local.sll_family = AF_PACKET;
  local.sll_protocol = htons(ETH_P_ALL);
  local.sll_ifindex = ifIndex;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return Fail();
  ifIndex_ = ifIndex;
  return 0;
}

void FrameCounter::Close() {
  if (fd_ < 0) return;
  TearDown();
  close(fd_);
  fd_ = -1;
  ifIndex_ = 0;
}

bool FrameCounter::SetAddresses(const AdapterAddresses& addresses) { return Attach(fd_, addresses); }

std::uint64_t FrameCounter::TakeDrops() {
  tpacket_stats_v3 stats{};
  socklen_t size = sizeof stats;
  // A closed socket or a failed query reports no drops.
  if (fd_ < 0 || getsockopt(fd_, SOL_PACKET, PACKET_STATISTICS, &stats, &size) != 0) return 0;
  return stats.tp_drops;
}

int FrameCounter::Fail() {
  // errno is taken before Close, which could change it; an Attach that failed without setting
  // errno reports EINVAL.
  const int error = errno ? errno : EINVAL;
  Close();
  return error;
}

}  // namespace ratimo::capture

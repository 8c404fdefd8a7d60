// The stack's link in the fast tests and the benchmark: a TUN device whose far side is a
// network namespace with real servers. Datagrams the stack sends are written to the device;
// a reader thread hands what the device delivers to the stack's input.
#pragma once
#include <atomic>
#include <string_view>
#include <thread>

#include "probe/ip/ip_stack.h"
#include "tests/rig/rig.h"

namespace ratimo::probe::test {

// Opens the rig's TUN device and waits until the kernel sends through it: for up to a second
// after the carrier comes on its queue still drops, which would lose a test's first answers.
int OpenTunWhenUp(const rig::Netns& ns, const std::string& ifname);

class TunLink final : public IpSessionSender {
 public:
  // Takes the descriptor.
  TunLink(int fd, IpStack& stack);
  ~TunLink() override;
  TunLink(const TunLink&) = delete;
  TunLink& operator=(const TunLink&) = delete;

  int SendDatagram(std::span<const std::uint8_t> datagram) override;

  // What went out: connection attempts, and segments that begin a GET or POST request.
  std::size_t Syns() const { return syns_; }
  std::size_t Requests() const { return requests_; }

 private:
  void Read();

  int fd_;
  int stop_;
  IpStack& stack_;
  std::atomic<std::size_t> syns_{0};
  std::atomic<std::size_t> requests_{0};
  std::thread reader_;
};

}  // namespace ratimo::probe::test
